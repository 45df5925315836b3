// The tracking table's layout at the size it first opens with.
#include "tracking/ui/TrackDlg.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <gtest/gtest.h>

// At its default size the table shows the next AOS whole: a date and time
// fits its column, and the column lies within the grid's visible part. No
// caption is cut either.
TEST(TrackDlg, TheNextAOSShowsWholeAtTheDefaultSize)
{
    TTrackDlg dialog;
    dialog.show();
    QApplication::processEvents();
    QTableWidget* grid = dialog.TrackGrid;
    const int nextAOS = 6;
    ASSERT_EQ(grid->horizontalHeaderItem(nextAOS)->text(), "Next AOS");
    const QFontMetrics metrics = grid->fontMetrics();
    EXPECT_GT(grid->columnWidth(nextAOS), metrics.horizontalAdvance("Wed 30 Sep 2021 23:59:59"));
    EXPECT_LE(grid->columnViewportPosition(nextAOS) + grid->columnWidth(nextAOS), grid->viewport()->width())
        << "the column ends at " << grid->columnViewportPosition(nextAOS) + grid->columnWidth(nextAOS)
        << ", the grid shows " << grid->viewport()->width() << " of " << dialog.width();
    const QFontMetrics header = grid->horizontalHeader()->fontMetrics();
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QString caption = grid->horizontalHeaderItem(column)->text();
        EXPECT_GT(grid->columnWidth(column), header.horizontalAdvance(caption)) << caption.toStdString();
    }
}
