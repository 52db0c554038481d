#pragma once
// A link for intrusive, circular, doubly linked lists: the element carries the link, so linking
// and unlinking never allocate and an element leaves its list when it dies. A list is a head node
// of the same type; the head and its elements form one ring, and an empty head or an unlinked node
// is a ring of its own.
//
// An element derives from IntrusiveListNode (from a distinct subclass per list when it is in
// several lists), so the element is found from its node with a static_cast. Iterate a list from
// head.next along next until the head comes round again.

namespace talvo {

class IntrusiveListNode {
public:
    IntrusiveListNode() : next(this), prev(this) {}
    ~IntrusiveListNode() { Unlink(); }

    IntrusiveListNode(const IntrusiveListNode&) = delete;
    IntrusiveListNode& operator=(const IntrusiveListNode&) = delete;

    // A head takes over the other head's elements; the other head is left empty.
    IntrusiveListNode(IntrusiveListNode&& other) noexcept : next(this), prev(this) { TakeRing(other); }
    IntrusiveListNode& operator=(IntrusiveListNode&& other) noexcept {
        if (&other != this) {
            Unlink();
            TakeRing(other);
        }
        return *this;
    }

    // For a head: the list is not empty.
    bool IsLinked() const { return next != this; }

    void Unlink() {
        if (!IsLinked()) return;
        Join(prev, next);
        next = prev = this;
    }

    // Leaves wherever this node is and goes just before `node`; before a head it goes to the tail.
    void MoveBefore(IntrusiveListNode* node) {
        Unlink();
        IntrusiveListNode* before = node->prev;
        Join(before, this);
        Join(this, node);
    }

    // One half of a link, for building rings by hand.
    static void Join(IntrusiveListNode* a, IntrusiveListNode* b) {
        a->next = b;
        b->prev = a;
    }

    IntrusiveListNode* next;
    IntrusiveListNode* prev;

private:
    void TakeRing(IntrusiveListNode& other) {
        if (!other.IsLinked()) return;
        Join(other.prev, this);
        Join(this, other.next);
        other.next = other.prev = &other;
    }
};

}  // namespace talvo
