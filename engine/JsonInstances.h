#pragma once
// nlohmann::json is a class template, so every source that uses it (nearly all do, through
// Reflect.h) compiled its members again, into half of a small source's object code in a Debug
// build. Declared extern here, they are compiled once, in JsonInstances.cpp; the precompiled
// header includes this file, and a source compiled without it just instantiates them itself.
#include <nlohmann/json.hpp>

extern template class nlohmann::basic_json<>;
