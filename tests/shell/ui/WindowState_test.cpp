/*
 * Checks the placement helpers against the registry: SaveFormPlacement writes a "wAttr" value of
 * state;width;height;x;y, and RestoreFormPlacement reads it back and reports whether a placement
 * was found. The grid helpers store column widths as a ';'-joined list under the grid's object
 * name. The session tests restore before show and save after close or hide, and expect the frame's
 * top-left corner never to move. Windows, dialogs and tab pages that were never shown must leave
 * their stored values as read. Two row helpers are checked on their edge cases.
 */
#include "shell/RegistryHelpers.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/WindowState.h"
#include "support/ModalCatcher.h"

#include <QDialog>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

TEST(WindowState, PlacementRoundTripAndStoredForms)
{
    QWidget window;
    window.setGeometry(30, 40, 640, 480);
    SaveFormPlacement(&window, "APT\\Test");
    // A window that was never shown still stores its geometry: state 0, then 640 by 480, then
    // position 30,40.
    EXPECT_EQ(ReadRegistryString("APT\\Test", "wAttr"), "0;640;480;30;40");

    struct Case {
        const char* name;
        const char* stored;
        int flags;
        Qt::WindowStates state;
        QSize size;
        QPoint position;
    };
    // Size and position are only compared for the normal state. A list as short as "0;900" gives
    // zeros for the missing fields, and flags 1 keeps the current size and only moves the window.
    const Case cases[] = {
        {"normal", "0;900;700;10;10", 0, Qt::WindowNoState, {900, 700}, {10, 10}},
        {"maximised keeps its layout", "2;900;700;10;10", 0, Qt::WindowMaximized, {200, 100}, {5, 6}},
        {"short list gives zeros", "0;900", 0, Qt::WindowNoState, {900, 0}, {0, 0}},
        {"keep size moves only", "0;900;700;10;10", 1, Qt::WindowNoState, {200, 100}, {10, 10}},
    };
    for (const Case& c : cases) {
        QWidget w;
        w.setGeometry(5, 6, 200, 100);
        WriteRegistryString("APT\\Test", "wAttr", c.stored);
        EXPECT_TRUE(RestoreFormPlacement(&w, "APT\\Test", c.flags)) << c.name;
        EXPECT_EQ(w.windowState(), c.state) << c.name;
        if (c.state == Qt::WindowNoState) {
            // A zero height from the short list is raised to the widget's minimum size, hence
            // expandedTo.
            EXPECT_EQ(w.size(), c.size.expandedTo(w.minimumSize())) << c.name;
            EXPECT_EQ(w.pos(), c.position) << c.name;
        }
    }
    QWidget untouched;
    // With nothing stored, restore reports false, so a caller can fall back to its own start
    // place.
    EXPECT_FALSE(RestoreFormPlacement(&untouched, "APT\\NoPlacement"));
}

// Sessions of a framed window: each restores the stored placement before the
// window is shown, as the dialogs and the main window do when they are made,
// and stores it again when the session ends, on screen or already hidden.
TEST(WindowState, AFramedWindowComesBackToTheSamePlaceSessionAfterSession)
{
    const QPoint firstPlace(120, 90);
    const QSize firstSize(300, 200);
    for (const bool savedHidden : {false, true}) {
        // An empty value makes the first restore fail, so session 0 places the window itself.
        WriteRegistryString("APT\\Creep", "wAttr", QString());
        for (int session = 0; session < 4; ++session) {
            const std::string where = (savedHidden ? "saved hidden, session " : "saved on screen, session ") +
                                      std::to_string(session);
            QDialog window;
            if (!RestoreFormPlacement(&window, "APT\\Creep")) {
                window.resize(firstSize);
                window.move(firstPlace);
            }
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << where;
            ASSERT_GT(window.geometry().top(), window.frameGeometry().top()) << "the platform draws a frame";
            // Comparing frame top-left over four sessions catches any mix of frame and client
            // coordinates, which would shift the window by the frame's size each session.
            EXPECT_EQ(window.frameGeometry().topLeft(), firstPlace) << where;
            EXPECT_EQ(window.size(), firstSize) << where;
            // The second round saves from a hidden window, as a dialog's shutdown does after it
            // closes.
            if (savedHidden)
                window.hide();
            SaveFormPlacement(&window, "APT\\Creep");
        }
    }
}

TEST(WindowState, TheMainWindowComesBackToTheSamePlaceSessionAfterSession)
{
    qputenv("ORVANTA_ALSA_DEVICE", "no_such_capture_device");
    QPoint firstPlace;
    for (int session = 0; session < 3; ++session) {
        ModalCatcher boxes;
        auto form = std::make_unique<TMainForm>();
        // ShutdownPause is swapped for a no-op so close() does not wait.
        form->ShutdownPause = [](int) {};
        // Only session 0 moves the window; later sessions must come back through the stored
        // placement.
        if (session == 0)
            form->move(150, 110);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        if (session == 0)
            firstPlace = form->frameGeometry().topLeft();
        EXPECT_EQ(form->frameGeometry().topLeft(), firstPlace) << "session " << session;
        form->close();  // the shutdown stores the placement
    }
}

TEST(WindowState, GridColumnsRoundTripAndGrow)
{
    QTableWidget grid(1, 3);
    grid.setObjectName("PassGrid");
    grid.setColumnWidth(0, 64);
    grid.setColumnWidth(1, 120);
    grid.setColumnWidth(2, 80);
    SaveGridColumns(&grid, "APT\\SatPass");
    EXPECT_EQ(ReadRegistryString("APT\\SatPass", "PassGrid"), "64;120;80");

    QTableWidget small(1, 2);
    small.setObjectName("PassGrid");
    // A stored list longer than the grid adds columns: three widths on two columns give three
    // columns.
    WriteRegistryString("APT\\SatPass", "PassGrid", "50;60;70");
    RestoreGridColumns(&small, "APT\\SatPass");
    ASSERT_EQ(small.columnCount(), 3);
    EXPECT_EQ(small.columnWidth(2), 70);

    QTableWidget gap(1, 2);
    gap.setObjectName("PassGrid");
    gap.setColumnWidth(1, 33);
    // The empty field stops the restore: column 0 gets 50, column 1 keeps 33, and 70 is never
    // applied.
    WriteRegistryString("APT\\SatPass", "PassGrid", "50;;70");
    RestoreGridColumns(&gap, "APT\\SatPass");
    EXPECT_EQ(gap.columnWidth(0), 50);
    EXPECT_EQ(gap.columnWidth(1), 33) << "an empty field ends the list";
}

// What was never on screen has only the layout's first guess for a size:
// storing it would replace the user's own at the next start.
TEST(WindowState, WhatWasNeverShownKeepsItsStoredSizes)
{
    const QString key = "APT\\Unshown";
    // The trailing ';' makes the stored value different from anything a save would write, so an
    // overwrite shows.
    WriteRegistryString(key, "wAttr", "0;611;433;37;29;");
    WriteRegistryString(key, "OtherGrid", "41;42");
    {
        QDialog dialog;
        auto* pages = new QTabWidget(&dialog);
        auto* shownGrid = new QTableWidget(1, 3);
        shownGrid->setObjectName("ShownGrid");
        auto* otherGrid = new QTableWidget(1, 3);
        otherGrid->setObjectName("OtherGrid");
        pages->addTab(shownGrid, "shown");
        pages->addTab(otherGrid, "never opened");
        RestoreFormPlacement(&dialog, key);
        RestoreGridColumns(shownGrid, key);
        RestoreGridColumns(otherGrid, key);
        // Saving before the dialog has ever been shown writes nothing, neither placement nor any
        // grid.
        SaveFormPlacement(&dialog, key);
        SaveGridColumns(shownGrid, key);
        SaveGridColumns(otherGrid, key);
        EXPECT_EQ(ReadRegistryString(key, "wAttr").toStdString(), "0;611;433;37;29;") << "never shown: kept as read";
        EXPECT_EQ(ReadRegistryString(key, "ShownGrid").toStdString(), std::string()) << "never shown: nothing stored";

        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.hide();
        SaveFormPlacement(&dialog, key);
        SaveGridColumns(shownGrid, key);
        SaveGridColumns(otherGrid, key);
        // After being shown once, placement is stored even from the hidden dialog, in the
        // four-separator form.
        EXPECT_EQ(ReadRegistryString(key, "wAttr").count(';'), 4) << "shown, then closed: stored";
        EXPECT_FALSE(ReadRegistryString(key, "ShownGrid").isEmpty()) << "on the page that was shown: stored";
        // Only grids on a page that was opened are saved; the other tab keeps its stored widths.
        EXPECT_EQ(ReadRegistryString(key, "OtherGrid").toStdString(), "41;42") << "on a page never opened: kept as read";
    }
}

// A session that shows the main window but opens none of its dialogs leaves
// every dialog's stored place, column widths and list width as they were.
TEST(WindowState, ASessionThatOpensNoDialogKeepsTheirStoredSizes)
{
    qputenv("ORVANTA_ALSA_DEVICE", "no_such_capture_device");
    struct Stored {
        const char* key;
        const char* name;
        const char* value;
    };
    const Stored stored[] = {
        {"APT\\FootprintDlg", "wAttr", "0;900;460;80;60"},
        {"APT\\FootprintDlg", "sg", "61;62"},
        {"APT\\FootprintDlg", "SatListWidth", "150"},
        {"APT\\SatPass", "wAttr", "0;820;500;70;50"},
        {"APT\\SatPass", "PassGrid", "51;52"},
        {"APT\\SatPass", "SatListWidth", "140"},
        {"APT\\TrackDialog", "wAttr", "0;860;420;60;40"},
        {"APT\\TrackDialog", "TrackGrid", "71;72"},
        {"APT\\OrbitDialog", "wAttr", "0;640;420;50;30"},
        {"APT\\OrbitDialog", "OrbGrid", "121;301"},
        {"APT\\KeplerDialog", "UrlGrid", "81;82"},
        {"APT\\KeplerDialog", "OrbGrid", "83;84"},
        {"APT\\KeplerDialog", "ArcGrid", "85;86"},
        {"APT\\KeplerDialog", "ListPanelWidth", "160"},
        {"APT\\APTSats", "SatStatGrid", "91;92"},
        {"APT\\SatMaintenance", "wAttr", "0;600;400;40;20"},
    };
    // These values belong to dialogs the main window can open; a session that opens none of them
    // must leave each one as written.
    for (const Stored& s : stored)
        WriteRegistryString(s.key, s.name, s.value);
    {
        ModalCatcher boxes;
        auto form = std::make_unique<TMainForm>();
        form->ShutdownPause = [](int) {};
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->close();
    }
    for (const Stored& s : stored)
        EXPECT_EQ(ReadRegistryString(s.key, s.name).toStdString(), s.value) << s.key << " " << s.name;
}

TEST(WindowState, DeleteAndClearGridRows)
{
    QTableWidget grid(4, 1);
    for (int row = 0; row < 4; ++row)
        grid.setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
    // DeleteGridRow removes the current row and moves the rows below it up.
    grid.setCurrentCell(1, 0);
    DeleteGridRow(&grid);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.item(1, 0)->text(), "3");
    EXPECT_EQ(grid.item(2, 0)->text(), "4");

    QTableWidget one(1, 2);
    one.setItem(0, 0, new QTableWidgetItem("x"));
    // A grid's last row is kept but emptied; a null grid is ignored.
    DeleteGridRow(&one);
    EXPECT_EQ(one.rowCount(), 1);
    EXPECT_EQ(one.item(0, 0), nullptr);
    DeleteGridRow(nullptr);

    // ClearGrid leaves one empty row rather than none.
    ClearGrid(&grid);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.item(0, 0), nullptr);
}
