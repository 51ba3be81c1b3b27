/*
 * Runs a component's declared operations by name, for content and for tools. No table of
 * operations is kept: each look-up runs the target's reflect() with a Reflector in Operations mode
 * and takes names and runners from what it declares. A call arrives either as content, checked
 * against its target while it is read, or as text, split and matched to a component. Both ways of
 * running end in runOperation, which finds the runner and hands it the argument; failure is false
 * plus a reason if the caller passed somewhere to put it.
 */
#include "engine/Operations.h"

#include <algorithm>

#include "engine/Object.h"
#include "engine/PlainContext.h"
#include "engine/World.h"

namespace engine {

namespace {

// Declared operations take plain values; references and assets have no meaning here.
class OperationContext : public PlainContext {
public:
    void error(const std::string& reason) override { problem = reason; }
    std::string problem;
};

template <class Visit>
void visitOperations(Component& target, Visit visit) {
    OperationContext ctx;
    Reflector r(Reflector::Mode::Operations, ctx);
    r.setOperationSink(visit);
    target.reflect(r);
}

// Text loses its JSON quotes here, so the text "5" and the number 5 both show as (5) in a call's
// text.
std::string argumentText(const Json& argument) {
    if (argument.is_null()) return {};
    return argument.is_string() ? argument.get<std::string>() : argument.dump();
}

}  // namespace

void Transform::reflect(Reflector& r) { r.operation("SetActive", this, &Transform::setObjectActive); }

void Transform::setObjectActive(bool shown) { object().setActive(shown); }

void OperationCall::reflect(Reflector& r) {
    r.field("target", target);
    r.field("operation", operation);
    r.field("argument", argument);
}

std::string OperationCall::text() const {
    std::string out = (target ? target->typeName() : std::string("(gone)")) + "." + operation;
    if (!argument.is_null()) out += "(" + argumentText(argument) + ")";
    return out;
}

void Codec<OperationCall>::read(const Json& j, OperationCall& v, ReflectContext& ctx) {
    if (j.is_string()) {
        ctx.error(
            "a call names its target and operation, {\"target\": {\"object\": \"Path\", \"component\": \"Type\"}, "
            "\"operation\": \"Name\"}, got the text " +
            j.dump());
        return;
    }
    // The fields are stored before the operation is checked, so a call naming an unknown operation
    // keeps its values beside the reported error.
    readFields(v, j, ctx);
    if (!v.target) return;  // the reference's own error says why
    std::vector<std::string> known = operationNames(*v.target);
    if (std::find(known.begin(), known.end(), v.operation) != known.end()) return;
    std::string list;
    for (auto& name : known) list += (list.empty() ? "" : ", ") + name;
    ctx.fieldError("operation",
                   v.target->typeName() + " declares no operation \"" + v.operation + "\"" +
                       (list.empty() ? std::string(" (it declares none)") : " (it declares " + list + ")"));
}

std::vector<std::string> operationNames(Component& target) {
    std::vector<std::string> names;
    visitOperations(target, [&](const char* name, int, OperationRunner) { names.emplace_back(name); });
    return names;
}

// The visit only picks out the runner; it runs afterwards, so an operation never starts in the
// middle of the target's reflect() here. Of two operations declared under one name, the first
// wins.
bool runOperation(Component& target, const std::string& name, const Json& argument, std::string* why) {
    OperationRunner found;
    visitOperations(target, [&](const char* declared, int, OperationRunner run) {
        if (!found && name == declared) found = std::move(run);
    });
    if (!found) {
        if (why) *why = target.typeName() + " declares no operation \"" + name + "\"";
        return false;
    }
    OperationContext ctx;
    if (found(argument, ctx)) return true;
    if (why) *why = target.typeName() + "." + name + " " + ctx.problem;
    return false;
}

bool runCall(const OperationCall& call, std::string* why) {
    Component* target = call.target.get();
    if (!target) {
        if (why) *why = "its target is gone";
        return false;
    }
    return runOperation(*target, call.operation, call.argument, why);
}

bool runOperationByTypeName(Component& source, const std::string& text, std::string* why) {
    std::string name = text, argText;
    bool hasArgument = false;
    // "GameManager.Skip(2)" has 19 characters and its bracket at 16, so the argument is 19 - 16 -
    // 2 = 1 character from 17. Cutting it off first keeps a dot inside the argument, as in (1.5),
    // out of the search for the type's dot.
    if (auto open = text.find('('); open != std::string::npos && text.back() == ')') {
        name = text.substr(0, open);
        argText = text.substr(open + 1, text.size() - open - 2);
        hasArgument = true;
    }
    auto dot = name.find('.');
    if (dot == std::string::npos) {
        if (why) *why = "expected Type.Operation";
        return false;
    }
    std::string type = name.substr(0, dot), operation = name.substr(dot + 1);
    Json argument;
    if (hasArgument) {
        // Parsing without exceptions yields a discarded value for text that is not JSON, which is
        // then passed as a string: (2) is a number, (abc) a string, and () an empty string rather
        // than null.
        argument = Json::parse(argText, nullptr, false);
        if (argument.is_discarded()) argument = argText;
    }
    auto isType = [&](Component* c) { return c && !c->isDestroyed() && c->typeName() == type; };
    Component* target = nullptr;
    for (Object* o = &source.object(); o && !target; o = o->parent())
        for (auto& c : o->allComponents())
            if (isType(c.get())) {
                target = c.get();
                break;
            }
    if (!target)
        for (Component* c : source.world().findObjectsOfType<Component>(true))
            if (isType(c)) {
                target = c;
                break;
            }
    if (!target) {
        if (why) *why = "no component of type " + type + " in the scene";
        return false;
    }
    return runOperation(*target, operation, argument, why);
}

}  // namespace engine
