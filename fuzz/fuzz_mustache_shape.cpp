// Mustache texts: the program's reading of a text before the template library reads it must
// agree with the library: the same refusal, and for a text the library reads the same depth of
// sections and the same parts. A difference aborts.

#include "fuzz_support.h"

#include "reports/report_barcode.h"

#include <kainjow/mustache.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

using TComponent = kainjow::mustache::component<std::string>;

// The library keeps its tree to itself; an explicit instantiation may name a private member.
TComponent& LibraryTree(kainjow::mustache::mustache& m);
template <TComponent kainjow::mustache::mustache::*Member>
struct TTreeAccess {
    friend TComponent& LibraryTree(kainjow::mustache::mustache& m) { return m.*Member; }
};
template struct TTreeAccess<&kainjow::mustache::mustache::root_component_>;

namespace {

void CountTree(const TComponent& node, int depth, int& deepest, long long& nodes, long long& sections) {
    for (const TComponent& child : node.children) {
        ++nodes;
        if (child.tag.is_section_begin()) {
            ++sections;
            deepest = std::max(deepest, depth + 1);
            CountTree(child, depth + 1, deepest, nodes, sections);
        }
    }
}

[[noreturn]] void Differ(const char* what, long long ours, long long library) {
    std::fprintf(stderr, "the reading differs from the library in %s: %lld against %lld\n", what, ours, library);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The library's tree of a text of n bytes takes up to n * n bytes; beyond this the run would
    // measure the library, not the reading.
    if (size > 8192) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const qv::TMustacheShape shape = qv::MustacheShape(text, 1 << 20);
    kainjow::mustache::mustache library(text);
    if (shape.Error != library.error_message()) {
        std::fprintf(stderr, "refusal: \"%s\" against \"%s\"\n", shape.Error.c_str(), library.error_message().c_str());
        std::abort();
    }
    if (!library.is_valid()) return 0;
    int depth = 0;
    long long nodes = 0, sections = 0;
    CountTree(LibraryTree(library), 0, depth, nodes, sections);
    if (shape.Depth != depth) Differ("depth", shape.Depth, depth);
    if (shape.Components != nodes + sections) Differ("parts", shape.Components, nodes + sections);
    return 0;
}
