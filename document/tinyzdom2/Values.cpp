/*
 * Builds selectors of each kind and converts them to and from text. FromText checks '#' first,
 * then a dot, then "*", and treats anything else as a type.
 */
#include "document/tinyzdom2/Values.h"

#include <utility>

namespace talvo::tinyzdom2 {

SimpleSelector SimpleSelector::MakeId(std::string id) {
    SimpleSelector s;
    s.kind = 1;
    s.id = std::move(id);
    return s;
}

SimpleSelector SimpleSelector::MakeClass(std::string className) {
    SimpleSelector s;
    s.kind = 2;
    s.className = std::move(className);
    return s;
}

SimpleSelector SimpleSelector::MakeType(std::string type) {
    SimpleSelector s;
    s.kind = 3;
    s.type = std::move(type);
    return s;
}

SimpleSelector SimpleSelector::MakeTypeAndClass(std::string type, std::string className) {
    SimpleSelector s;
    s.kind = 4;
    s.type = std::move(type);
    s.className = std::move(className);
    return s;
}

std::string SimpleSelector::ToText() const {
    switch (kind) {
        case 1: return "#" + id;
        case 2: return "." + className;
        case 3: return type;
        case 4: return type + "." + className;
        // Any kind outside 1 to 4 writes as "*".
        default: return "*";
    }
}

SimpleSelector SimpleSelector::FromText(const std::string& text) {
    if (text.empty()) {
        return SimpleSelector();
    }
    if (text[0] == '#') {
        // '#' is checked before any dot, so "#a.b" becomes an id "a.b".
        return MakeId(text.substr(1));
    }
    if (auto dot = text.find('.'); dot != std::string::npos) {
        std::string type = text.substr(0, dot);
        std::string className = text.substr(dot + 1);
        // Both ".note" and "*.note" give kind 2, so ToText writes both as ".note".
        if (type.empty() || type == "*") {
            return MakeClass(std::move(className));
        }
        // For example, "div.note" gives type "div" and class "note" with kind 4, and ToText gives
        // back "div.note".
        return MakeTypeAndClass(std::move(type), std::move(className));
    }
    if (text == "*") {
        return SimpleSelector();
    }
    return MakeType(text);
}

}  // namespace talvo::tinyzdom2
