// Elements repeated under one parent: each is named once, by its path below the root, and taken out of
// the document's index, so that every search finds the first of its name and the sibling links stay
// whole.
#include "platform/ConfigFieldReader.h"

#include <gtest/gtest.h>

namespace {

// The tags of an element's children from the first on, and whether the first child's link to the last
// child agrees with the walk.
QStringList childTags(const XmlDocument &xml, int parent, bool &lastLinked)
{
    const auto elements = xml.GetElemTable();
    QStringList tags;
    int last = 0;
    for (int child = elements[parent].firstChild; child != 0; child = elements[child].nextSibling) {
        tags << xml.GetTagNameAt(child);
        last = child;
    }
    const int first = elements[parent].firstChild;
    lastLinked = first == 0 || elements[first].prevSibling == last;
    return tags;
}

} // namespace

TEST(ConfigFieldReader, RepeatedElementsAreNamedOnceAndTheFirstStays)
{
    const struct
    {
        const char *name;
        QString text;
        QStringList repeated;
        QStringList rootChildren;
        QStringList firstChildChildren; // of the root's first child
    } cases[] = {
        {"none", "<r><a>1</a><b>2</b></r>", {}, {"a", "b"}, {}},
        {"in the middle and at the end",
         "<r><a>1</a><b>2</b><a>3</a><c/><a>4</a></r>",
         {"a = 3", "a = 4"},
         {"a", "b", "c"},
         {}},
        {"right after the first", "<r><a>1</a><a>2</a></r>", {"a = 2"}, {"a"}, {}},
        {"a repeated section, named by its path alone, nothing below it named",
         "<r><s><x>1</x><x>2</x></s><s><x>3</x><x>4</x></s></r>",
         {"s", "s/x = 2"},
         {"s"},
         {"x"}},
        {"equal names under different parents",
         "<r><s><x>1</x></s><t><x>2</x></t></r>",
         {},
         {"s", "t"},
         {"x"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument xml;
        ASSERT_TRUE(xml.ParseText(c.text));
        ConfigLoadNotes notes;
        ConfigFieldReader reader(xml, notes);
        reader.setAsideRepeatedElements();
        EXPECT_EQ(notes.repeated, c.repeated);
        const int root = xml.GetElemTable()[0].firstChild;
        bool lastLinked = false;
        EXPECT_EQ(childTags(xml, root, lastLinked), c.rootChildren);
        EXPECT_TRUE(lastLinked);
        const int first = xml.GetElemTable()[std::size_t(root)].firstChild;
        EXPECT_EQ(childTags(xml, first, lastLinked), c.firstChildChildren);
        EXPECT_TRUE(lastLinked);
        // A search from the root finds the first of each name, and none after it.
        xml.ResetPos();
        ASSERT_TRUE(xml.FindElement());
        ASSERT_TRUE(xml.FindChildElement(c.rootChildren.first()));
        const QString firstText = xml.GetChildText();
        EXPECT_FALSE(xml.FindChildElement(c.rootChildren.first()));
        if (c.rootChildren.first() == "a") {
            EXPECT_EQ(firstText, "1");
        }
    }
}
