#pragma once

// The suite fixture of the table factory tests: the program folder points at the repository
// (style pictures, language files), the shared drawing objects exist and the plan-object unit
// (factory, then style manager) runs while the suite runs.

#include "common/test_support.h"
#include "foundation/graphics_resources.h"
#include "plan/dance_floor.h"
#include "plan/plan_elements.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "plan/table_styles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace qv::test {

// The shipped standard table style.
inline const QString kStyle = QStringLiteral("rctable2");

class FactoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString src = SourceDir();
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(QDir(src).absolutePath()));
        InitGraphicsResources();
        InitPlanObjectUnit();
    }
    static void TearDownTestSuite() { FreePlanObjectUnit(); }
    void TearDown() override { PendingResizeGuests.reset(); }

    static const TQV_TableFactory& F() { return *TableFactory; }
};

// The same with the readers of every plan element registered, for tests that read rooms, pasted
// objects or the table library.
class PlanReadingTest : public FactoryTest {
protected:
    static void SetUpTestSuite() {
        FactoryTest::SetUpTestSuite();
        RegisterPlanElements();
        TQV_Dancefloor::RegisterXML();
        TQV_Table::RegisterXML();
    }
};

inline TQV_Seat* SeatAt(const TQV_Table& t, qint32 i) {
    return t.GetSeat(i);
}

// The cells of one segment type, in list order.
inline std::vector<const TTableSegment*> CellsOf(const TQV_Table& t, TTableSegmentType type) {
    std::vector<const TTableSegment*> cells;
    for (const auto& c : t.Segments())
        if (c->FDrawType == sdtImage && c->FSegmenttype == type) cells.push_back(c.get());
    return cells;
}

} // namespace qv::test
