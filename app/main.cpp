#include <cstdio>
int main() {
    std::puts("aisle");
    return 0;
}
