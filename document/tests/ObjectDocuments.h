#pragma once
// Documents that put canvas objects where a document holds them: the root's "zObjects", which
// starts in the plain form, and the "zObjects" of a topic snippet, whose subtree is in x-form.
// Colour filters and fill types stand in a style block of the document style.

#include <cstring>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "document/generated/Model.h"
#include "document/tests/DomText.h"

namespace talvo::tinyzdom2::testing {

enum class Context { Plain, Snippet };

inline std::string ObjectsDocument(Context context, const std::string& items) {
    if (context == Context::Plain) {
        return "<talvo><zObjects><array>" + items + "</array></zObjects></talvo>";
    }
    return R"(<talvo><documentStyle><documentStyle><xFields><xField name="topicSnippets"><xJust>)"
           R"(<xConstructor name="stackAndPlanet" type="topicSnippets"><xField name="planetChapter">)"
           R"(<xRecord type="topicPlanetChapterSnippet">)"
           R"(<xField name="position"><xConstructor name="wrapChildrenNoBaseline" type="position"/></xField>)"
           R"(<xField name="smartStructure"><xConstructor name="unifiedSmartStructure" type="smartStructure">)"
           R"(<xField name="id"><xString value="s"/></xField></xConstructor></xField>)"
           R"(</xRecord></xField><xField name="stackChapter"><xRecord type="topicStackChapterSnippet">)"
           R"(<xField name="position"><xConstructor name="wrapChildrenNoBaseline" type="position"/></xField>)"
           R"(<xField name="zObjects"><xArray>)" +
           items +
           R"(</xArray></xField></xRecord></xField></xConstructor></xJust></xField></xFields>)"
           R"(</documentStyle></documentStyle></talvo>)";
}

// A document whose one style declaration holds `fields` as the children of its style block.
inline std::string StyleBlockDocument(const std::string& fields) {
    return "<talvo><documentStyle><documentStyle><styleDeclarations><array><styleDeclaration>"
           "<styleBlock><styleBlock>" +
           fields +
           R"(</styleBlock></styleBlock><styleSelector><simpleSelector value="*"/></styleSelector>)"
           "</styleDeclaration></array></styleDeclarations></documentStyle></documentStyle></talvo>";
}

// The list that ObjectsDocument gives its objects, made in the model.
inline std::vector<UniquePtr<ZObject>>& ObjectsOf(talvo& root, Context context) {
    if (context == Context::Plain) {
        return root.MutableZObjects();
    }
    documentStyle& style = root.MutableDocumentStyle();
    if (!style.GetTopicSnippets()) {
        style.SetTopicSnippets(TopicSnippets::Create("stackAndPlanet"));
    }
    auto& snippets = static_cast<StackAndPlanet&>(**style.MutableTopicSnippets());
    topicPlanetChapterSnippet& planet = snippets.MutablePlanetChapter();
    if (!planet.GetPosition()) {
        planet.SetPosition(Position::Create("wrapChildrenNoBaseline"));
        planet.SetSmartStructure(SmartStructure::Create("unifiedSmartStructure"));
        planet.MutableSmartStructure()->SetId("s");
    }
    topicStackChapterSnippet& chapter = snippets.MutableStackChapter();
    if (!chapter.GetPosition()) {
        chapter.SetPosition(Position::Create("wrapChildrenNoBaseline"));
    }
    return chapter.MutableZObjects();
}

// The first element below `node`, depth first, that holds the field `name`: an element of that
// name or an "xField" naming it.
inline const tinyxml2::XMLElement* FindField(const tinyxml2::XMLNode* node, const char* name) {
    for (const tinyxml2::XMLElement* e = node->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (std::strcmp(e->Name(), name) == 0 ||
            (std::strcmp(e->Name(), "xField") == 0 && e->Attribute("name", name) != nullptr)) {
            return e;
        }
        if (const tinyxml2::XMLElement* found = FindField(e, name)) {
            return found;
        }
    }
    return nullptr;
}

// The canonical text of the children of an element.
inline std::string ChildrenText(const tinyxml2::XMLElement* element) {
    std::string out;
    if (element != nullptr) {
        AppendDomText(element, 0, out);
    }
    return out;
}

// The canonical text of a list of elements given as XML text.
inline std::string ItemsText(const std::string& items) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(("<items>" + items + "</items>").c_str()) != tinyxml2::XML_SUCCESS) {
        return std::string("parse error: ") + document.ErrorName();
    }
    return ChildrenText(document.RootElement());
}

}  // namespace talvo::tinyzdom2::testing
