#pragma once
// Window placements and grid column widths in the registry.
// "wAttr" = "state;width;height;left;top" (state 0 normal, 1 minimised,
// 2 maximised; the size of the client area, the place of the frame's
// corner); a grid's widths are one value named after the grid, joined by ';'.
#include <QString>

class QWidget;
class QTableWidget;

// Stores nothing for a window restored here that was never shown: its size
// is the layout's first guess, and what was read stays as it was.
void SaveFormPlacement(const QWidget* window, const QString& key);
// flags bit 0: keep the window's size. False when no placement is stored.
// From here on the window is watched for being shown (WasShown).
bool RestoreFormPlacement(QWidget* window, const QString& key, int flags = 0);
// Whether a widget that RestoreFormPlacement, RestoreGridColumns or
// WatchShown watches has been on screen; true for one that is not watched.
bool WasShown(const QWidget* widget);
void WatchShown(QWidget* widget);
// From now on a window that the toolkit placed itself (a dialog centred over
// its owner) keeps, once hidden, the place it had: shown again it comes back
// there. Placed anew, it would be placed while it exists but before the
// window system has framed it, and so come up one title bar lower from its
// second opening on.
void KeepPlacesAcrossOpenings();
// Centres a window that has no placement of its own over its owner's window,
// clear of the screen's corner; nothing without an owner.
void PlaceOverOwner(QWidget* window);

// Like the placement, the widths of a grid that was never shown (a page not
// opened this run) are not stored; RestoreGridColumns watches the grid.
void SaveGridColumns(const QTableWidget* grid, const QString& key);
void RestoreGridColumns(QTableWidget* grid, const QString& key);

// String grids keep their titles in the header, so a grid of "two rows"
// (titles and one data row) is a table of one row here.
// Removes the current row; a grid of one data row only has it cleared.
// flags bit 0: the grid takes the focus afterwards.
void DeleteGridRow(QTableWidget* grid, int flags = 0);
// Leaves one empty data row.
void ClearGrid(QTableWidget* grid);
