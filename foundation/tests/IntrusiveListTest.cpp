/*
 * Tests IntrusiveListNode, a circular doubly linked ring in which a list head is itself a node and
 * elements derive from it. MoveBefore links or relinks a node in front of another, Unlink removes
 * one, and an unlinked node reports IsLinked false. Moving a head carries its elements along, and
 * destroying a head or an element takes it out of its ring. Join connects two nodes by hand.
 */
#include "foundation/base/IntrusiveList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace talvo {
namespace {

// An element with a one-letter name, so the list order can be read as a string.
struct Item : IntrusiveListNode {
    explicit Item(char n) : name(n) {}
    char name;
};

// The names in list order, after checking every link of the ring both ways.
std::string Names(const IntrusiveListNode& head) {
    std::string out;
    const IntrusiveListNode* n = &head;
    do {
        EXPECT_EQ(n->next->prev, n);
        EXPECT_EQ(n->prev->next, n);
        n = n->next;
        // Every node other than the head is an Item in these tests, so the cast is valid.
        if (n != &head) out.push_back(static_cast<const Item*>(n)->name);
    } while (n != &head && out.size() < 100);
    return out;
}

TEST(IntrusiveList, LinkMoveAndUnlink) {
    IntrusiveListNode head;
    Item a('a'), b('b'), c('c');
    EXPECT_FALSE(head.IsLinked());
    EXPECT_FALSE(a.IsLinked());
    for (Item* i : {&a, &b, &c}) i->MoveBefore(&head);
    EXPECT_EQ(Names(head), "abc");
    EXPECT_TRUE(head.IsLinked());

    // a is already first. The node before the head is the last element, so moving a before the
    // head puts it at the tail.
    a.MoveBefore(&head);
    EXPECT_EQ(Names(head), "bca") << "before its own head a node goes to the tail";
    b.MoveBefore(&c);
    EXPECT_EQ(Names(head), "bca") << "before its own successor nothing changes";
    a.MoveBefore(&b);
    EXPECT_EQ(Names(head), "abc");

    b.Unlink();
    EXPECT_FALSE(b.IsLinked());
    EXPECT_EQ(Names(head), "ac");
    b.Unlink();
    EXPECT_EQ(Names(head), "ac") << "unlinking twice is harmless";
    {
        Item d('d');
        d.MoveBefore(&c);
        EXPECT_EQ(Names(head), "adc");
    }
    EXPECT_EQ(Names(head), "ac") << "a destroyed element leaves its list";
}

TEST(IntrusiveList, MovingAHeadTakesItsElements) {
    Item a('a'), b('b');
    IntrusiveListNode source;
    a.MoveBefore(&source);
    b.MoveBefore(&source);

    IntrusiveListNode moved(std::move(source));
    EXPECT_FALSE(source.IsLinked());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(Names(moved), "ab");

    IntrusiveListNode emptyMoved(std::move(source));
    EXPECT_FALSE(emptyMoved.IsLinked());

    Item c('c');
    IntrusiveListNode target;
    c.MoveBefore(&target);
    // Move assignment drops the target's own element c, leaving it unlinked, and takes over a and
    // b.
    target = std::move(moved);
    EXPECT_EQ(Names(target), "ab");
    EXPECT_FALSE(moved.IsLinked());  // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(c.IsLinked()) << "its old element, alone, forms its own ring";
    // Self move-assignment leaves the list unchanged.
    target = std::move(target);
    EXPECT_EQ(Names(target), "ab");
}

TEST(IntrusiveList, DestroyedHeadLeavesTheElementsRingIntact) {
    Item a('a'), b('b');
    {
        IntrusiveListNode head;
        a.MoveBefore(&head);
        b.MoveBefore(&head);
    }
    // Once the head is destroyed, a and b are linked only to each other.
    EXPECT_EQ(a.next, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.prev, &b);
    a.Unlink();
    EXPECT_FALSE(b.IsLinked());
}

TEST(IntrusiveList, JoinBuildsRingsByHand) {
    Item a('a'), b('b');
    IntrusiveListNode head;
    // Each Join links its first argument's next to its second argument, so three joins close the
    // ring head, a, b.
    IntrusiveListNode::Join(&head, &a);
    IntrusiveListNode::Join(&a, &b);
    IntrusiveListNode::Join(&b, &head);
    EXPECT_EQ(Names(head), "ab");
}

}  // namespace
}  // namespace talvo
