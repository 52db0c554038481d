#pragma once
// A canonical text of a parsed XML tree for comparing documents: one line per node, attributes
// in document order, entities decoded, layout white space between elements ignored.

#include <string>

#include <tinyxml2.h>

namespace talvo::tinyzdom2::testing {

inline void AppendDomText(const tinyxml2::XMLNode* node, int depth, std::string& out) {
    for (const tinyxml2::XMLNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        if (const tinyxml2::XMLElement* e = child->ToElement()) {
            out.append("<").append(e->Name());
            for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
                out.append(" ").append(a->Name()).append("=\"").append(a->Value()).append("\"");
            }
            out += ">\n";
            AppendDomText(e, depth + 1, out);
        } else if (const tinyxml2::XMLText* t = child->ToText()) {
            out.append(t->CData() ? "cdata:\"" : "text:\"").append(t->Value()).append("\"\n");
        } else if (child->ToComment()) {
            out.append("comment:\"").append(child->Value()).append("\"\n");
        } else {
            out += "other\n";
        }
    }
}

// The canonical text of an XML document text, or "parse error: NAME".
inline std::string DomText(const std::string& xml) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS) {
        return std::string("parse error: ") + document.ErrorName();
    }
    std::string out;
    AppendDomText(&document, 0, out);
    return out;
}

}  // namespace talvo::tinyzdom2::testing
