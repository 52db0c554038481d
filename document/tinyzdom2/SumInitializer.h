#pragma once
// Completes a default-constructed value: every sum field that must hold a variant and is empty
// gets the variant of index 0, and every variant reached is walked the same way, to any depth.
// Optional values are treated only when engaged; values already held are never replaced.

#include "document/tinyzdom2/FieldInfo.h"
#include "document/tinyzdom2/Kinds.h"

namespace talvo::tinyzdom2 {

class SumInitializer {
public:
    template <class T>
    void Walk(T& value) {
        T::VisitFields([&](const FieldInfo&, auto kind, auto field) { Complete(kind, field.value); }, value);
    }

    // The visit of every variant, the unknown ones included.
    template <class V>
    void operator()(V& variant) {
        Walk(variant);
    }

private:
    template <PrimitiveKind K, class V>
    void Complete(kind::Primitive<K>, V&) {}

    template <class E>
    void Complete(kind::Enum<E>, E&) {}

    template <class R>
    void Complete(kind::Record<R>, R& record) {
        Walk(record);
    }

    template <class S>
    void Complete(kind::Sum<S>, UniquePtr<S>& sum) {
        if (!sum) {
            sum = S::CreateByIndex(0);
        }
        typename S::template VoidSumVisitor<SumInitializer> visitor(*this);
        sum->Accept(visitor);
    }

    template <class K, class V>
    void Complete(kind::Optional<K>, Maybe<V>& maybe) {
        if (maybe) {
            Complete(K{}, *maybe);
        }
    }

    template <class K, class V>
    void Complete(kind::List<K>, std::vector<V>& list) {
        for (V& item : list) {
            Complete(K{}, item);
        }
    }
};

}  // namespace talvo::tinyzdom2
