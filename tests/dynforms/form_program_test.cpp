#include "dynforms/form_program.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(FormProgram, Placeholder) {
    EXPECT_EQ(FormAttribute({QStringLiteral("@id=X")}, QStringLiteral("@ID")), QStringLiteral("X"));
}

} // namespace
} // namespace qv
