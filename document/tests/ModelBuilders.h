#pragma once
// Short ways to build model values in tests.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/generated/Model.h"

namespace talvo::tinyzdom2::testing {

// Appends a new default variant V to a list of its sum and returns it.
template <class V>
V& Add(std::vector<UniquePtr<typename V::SumType>>& list) {
    list.push_back(std::make_unique<V>());
    return static_cast<V&>(*list.back());
}

// A presenter note, ready for the "narrative" setter of a step or an action.
inline Maybe<UniquePtr<Narrative>> Note(std::string text) {
    auto narrative = std::make_unique<PlainTextNarrative>();
    narrative->SetText(std::move(text));
    return Maybe<UniquePtr<Narrative>>(std::move(narrative));
}

// A reference to the topic a step is reached from, ready for the "comingFrom" setter.
inline Maybe<UniquePtr<ComingFrom>> From(std::string topic) {
    auto reference = std::make_unique<TopicRef>();
    reference->SetTarget(std::move(topic));
    return Maybe<UniquePtr<ComingFrom>>(std::move(reference));
}

}  // namespace talvo::tinyzdom2::testing
