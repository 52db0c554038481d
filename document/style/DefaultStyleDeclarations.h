#pragma once
// The built-in style declarations that begin every style sheet, ahead of a document's own. The
// first, for every element, sets all 24 properties, so every property of every element resolves
// to a value; the others give the background and a few kinds of canvas object their own looks.

#include <memory>
#include <vector>

#include "document/generated/Model_document.h"

namespace talvo::tinyzdom2 {

// Unlike a document's styleDeclaration, a built-in one has no feature flags.
struct DefaultStyleDeclaration {
    SimpleSelector selector;
    std::unique_ptr<StyleBlock> style;  // never null
};

using DefaultStyleDeclarationList = std::vector<DefaultStyleDeclaration>;

// The 13 built-in declarations, built once on first use. Style sheets keep pointers to their
// style blocks, so the list is never changed and lives until the process ends.
const DefaultStyleDeclarationList& DefaultStyleDeclarations();

// Appends the 13 built-in declarations to `list` in their fixed order.
void BuildDefaultStyleDeclarations(DefaultStyleDeclarationList& list);

// Appends a declaration with a copy of `selector` and a new, empty style block, and returns the
// block for filling.
StyleBlock& AddDefaultDeclaration(DefaultStyleDeclarationList& list, const SimpleSelector& selector);

}  // namespace talvo::tinyzdom2
