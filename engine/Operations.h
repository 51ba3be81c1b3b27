// Operations components declare in reflect(), run by name: what a button's click, a toggle's
// change or a rewarded video's reward runs, as content wires it.
#pragma once

#include <string>
#include <vector>

#include "engine/Handle.h"
#include "engine/Reflect.h"

namespace engine {

class Component;

// A wired operation: the target component, by reference, and the name of one of the operations it
// declares, with the argument when that takes one. In content:
//   {"target": {"object": "GameManager", "component": "GameManager"}, "operation": "EndingByChoice", "argument": 2}
struct OperationCall {
    Ref<Component> target;
    std::string operation;
    Json argument;  // null: the operation takes none

    void reflect(Reflector& r);
    // "GameManager.EndingByChoice(2)": how tools, dumps and messages name the call.
    std::string text() const;
};

// A call written as text ("GameManager.Skip") is refused with a message saying what to write.
template <>
struct Codec<OperationCall> {
    static Json write(const OperationCall& v, ReflectContext& ctx) {
        return writeFields(const_cast<OperationCall&>(v), ctx);
    }
    static void read(const Json& j, OperationCall& v, ReflectContext& ctx);
};

// The operations `target` declares, in declaration order.
std::vector<std::string> operationNames(Component& target);

// Runs one of the target's operations. False, with the reason, when the target declares no
// operation of that name or the argument does not fit it.
bool runOperation(Component& target, const std::string& name, const Json& argument, std::string* why = nullptr);
// As runOperation on the call's target; also false when the target is gone.
bool runCall(const OperationCall& call, std::string* why = nullptr);

// For tools that name an operation without a button (the scenario runner's call step):
// "Type.Operation" or "Type.Operation(argument)", the argument read as JSON (or else as a text),
// on the nearest component registered as Type: the source's own object and its parents first,
// then the whole world, hidden objects included.
bool runOperationByTypeName(Component& source, const std::string& text, std::string* why = nullptr);

}  // namespace engine
