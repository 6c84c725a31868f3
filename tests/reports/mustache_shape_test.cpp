// The reading of a Mustache text before the template library reads it: the same verdict, depth
// and number of parts as the library's own tree, on texts made up of the pieces that trip a
// reader (Unicode spaces in tags, changed delimiters, triple braces, stray and crossed ends).

#include "reports/report_barcode.h"

#include <kainjow/mustache.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace qv;

namespace {

using TComponent = kainjow::mustache::component<std::string>;

// The library keeps its tree to itself; an explicit instantiation may name a private member,
// which lets the test read the tree the library built.
TComponent& LibraryTree(kainjow::mustache::mustache& m);
template <TComponent kainjow::mustache::mustache::*Member>
struct TTreeAccess {
    friend TComponent& LibraryTree(kainjow::mustache::mustache& m) { return m.*Member; }
};
template struct TTreeAccess<&kainjow::mustache::mustache::root_component_>;

struct TTreeCount {
    int Depth = 0;
    long long Nodes = 0;
    long long Sections = 0;
};

void CountTree(const TComponent& node, int depth, TTreeCount& count) {
    for (const TComponent& child : node.children) {
        ++count.Nodes;
        if (child.tag.is_section_begin()) {
            ++count.Sections;
            count.Depth = std::max(count.Depth, depth + 1);
            CountTree(child, depth + 1, count);
        }
    }
}

// A text of pieces drawn at random: tags in braces and in other delimiters, with ASCII and
// Unicode blanks inside, and the text between tags.
std::string RandomText(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "{{", "}}", "{{{", "}}}", "#", "^", "/", "=", "!", ">", "&", "a", "b", " ", "\t", "\n", "\r\n",
        "\v", "<%", "%>", "[", "]", "{{#a}}", "{{/a}}", "{{#b}}", "{{/b}}", "{{^a}}", "{{ # a }}",
        "{{=<% %>=}}", "<%={{ }}=%>", "{{=[ ]=}}", "[={{ }}=]", "{{{=<% %>=}}}", "<%#a%>", "<%/a%>",
        "[#b]", "[/b]", "{{!#a}}", "{{{#a}}}", "{{>a}}",
        "\u00a0", "\u0085", "\u2003", "\u202f", "\u2028", "\u3000", // Unicode spaces
        "{{\u00a0=<% %>=}}", "{{\u3000/a}}", "{{\u2003#a}}", "{{#a\u00a0}}", "{{/a\u202f}}"};
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 40);
    std::string text;
    for (int n = length(random); n > 0; --n) text += pieces[pick(random)];
    return text;
}

// A text that mostly reads: sections opened and closed in the delimiters of the moment, with
// decoys between them (tags that only look like a change of delimiters or an end to a reader
// that trims Unicode spaces) and now and then a crossed or missing end.
std::string NestedText(std::mt19937& random) {
    static const char* const spaces[] = {"\u00a0", "\u0085", "\u2003", "\u202f", "\u2028", "\u3000"};
    static const char* const blanks[] = {"", " ", "\t", "\v", "\n"};
    std::uniform_int_distribution<int> step(0, 9);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<size_t> space(0, 5);
    std::uniform_int_distribution<size_t> blank(0, 4);
    std::string open = "{{", close = "}}";
    std::vector<std::string> names;
    std::string text;
    const auto tag = [&](const std::string& contents) {
        text += open + blanks[blank(random)] + contents + blanks[blank(random)] + close;
    };
    for (int n = std::uniform_int_distribution<int>(1, 60)(random); n > 0; --n) {
        switch (step(random)) {
        case 0: case 1: case 2:
            names.push_back(coin(random) ? "a" : "b");
            tag((coin(random) ? "#" : "^") + names.back());
            break;
        case 3: case 4:
            if (!names.empty()) {
                tag("/" + names.back());
                names.pop_back();
            }
            break;
        case 5: // a decoy: a Unicode space before "=", "/" or "#"
            tag(std::string(spaces[space(random)]) + (coin(random) ? "=<% %>=" : coin(random) ? "/a" : "#a"));
            break;
        case 6: // a change of delimiters
            if (coin(random)) { tag("=<% %>="); open = "<%"; close = "%>"; }
            else { tag("={{ }}="); open = "{{"; close = "}}"; }
            break;
        case 7:
            text += coin(random) ? "{{{x}}}" : "{{!c}}";
            break;
        case 8:
            text += spaces[space(random)];
            break;
        default:
            text += coin(random) ? "a a\r\n" : "x";
        }
    }
    // Most texts close what they opened; some leave an end out or cross two.
    if (coin(random) || coin(random))
        while (!names.empty()) {
            tag("/" + names.back());
            names.pop_back();
        }
    return text;
}

} // namespace

// Twenty thousand texts: where the library refuses one, the reading gives the same reason; where
// the library reads it, the same depth of sections and the same parts (each end tag counted,
// which the library drops once it has matched it).
TEST(MustacheShape, ReadsEveryTextAsTheLibraryDoes) {
    std::mt19937 random(20261213);
    int refused = 0;
    int deep = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = i % 2 == 0 ? RandomText(random) : NestedText(random);
        kainjow::mustache::mustache library(text);
        const TMustacheShape shape = MustacheShape(text, 1000);
        ASSERT_EQ(shape.Error, library.error_message()) << text;
        if (!library.is_valid()) {
            ++refused;
            continue;
        }
        TTreeCount tree;
        CountTree(LibraryTree(library), 0, tree);
        ASSERT_EQ(shape.Depth, tree.Depth) << text;
        ASSERT_EQ(shape.Components, tree.Nodes + tree.Sections) << text;
        if (tree.Depth >= 2) ++deep;
    }
    // The pieces make both kinds of text often enough to matter.
    EXPECT_GT(refused, 2000);
    EXPECT_GT(20000 - refused, 2000);
    EXPECT_GT(deep, 1000);
}
