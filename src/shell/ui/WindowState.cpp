#include "shell/ui/WindowState.h"

#include "platform/CNumbers.h"
#include "shell/RegistryHelpers.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTableWidget>
#include <QWidget>

namespace {

const char kShownProperty[] = "orvantaWasShown";

// Marks the widgets it watches when they first show.
class TShownWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            watched->setProperty(kShownProperty, true);
        return false;
    }
};

// Gives a top-level window that the toolkit placed the place it has when it
// is hidden, so that it is not placed anew at its next opening.
class TPlaceKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            const Qt::WindowType type = window->windowType();
            if ((type == Qt::Window || type == Qt::Dialog) && !window->testAttribute(Qt::WA_Moved) &&
                window->windowState() == Qt::WindowNoState && window->testAttribute(Qt::WA_WState_Created))
                window->setAttribute(Qt::WA_Moved);
        }
        return false;
    }
};

}  // namespace

bool WasShown(const QWidget* widget)
{
    const QVariant shown = widget->property(kShownProperty);
    return !shown.isValid() || shown.toBool();
}

void WatchShown(QWidget* widget)
{
    if (widget->property(kShownProperty).isValid())
        return;
    widget->setProperty(kShownProperty, widget->isVisible());
    widget->installEventFilter(new TShownWatch(widget));
}

void KeepPlacesAcrossOpenings()
{
    static QPointer<TPlaceKeeper> keeper;
    if (keeper || !qApp)
        return;
    keeper = new TPlaceKeeper(qApp);
    qApp->installEventFilter(keeper);
}

void SaveFormPlacement(const QWidget* window, const QString& key)
{
    if (!WasShown(window))
        return;
    const Qt::WindowStates states = window->windowState();
    const int state = states & Qt::WindowMinimized ? 1 : states & Qt::WindowMaximized ? 2 : 0;
    // The size is the client area's and the place the frame's, as
    // RestoreFormPlacement's resize() and move() take them: a window stored
    // by its client area's corner would move by its title bar every session.
    const QSize size = window->size();
    const QPoint place = window->pos();
    WriteRegistryString(key, "wAttr",
                        QString::fromStdString(cnum::Format("%d;%d;%d;%d;%d", state, size.width(), size.height(),
                                                            place.x(), place.y())));
}

bool RestoreFormPlacement(QWidget* window, const QString& key, int flags)
{
    WatchShown(window);
    const QString placement = ReadRegistryString(key, "wAttr");
    if (placement.isEmpty())
        return false;
    auto field = [&](int i) { return static_cast<int>(cnum::ParseInt(GetToken(placement, ';', i))); };
    const int state = field(0);
    window->setWindowState(state == 1 ? Qt::WindowMinimized : state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
    if (state == 0) {
        if (!(flags & 1))
            window->resize(field(1), field(2));
        window->move(field(3), field(4));
    }
    return true;
}

void PlaceOverOwner(QWidget* window)
{
    if (!window->parentWidget())
        return;
    const QRect owner = window->parentWidget()->window()->frameGeometry();
    window->move(owner.center() - QPoint(window->width() / 2, window->height() / 2));
}

void SaveGridColumns(const QTableWidget* grid, const QString& key)
{
    if (!WasShown(grid))
        return;
    QStringList widths;
    for (int column = 0; column < grid->columnCount(); ++column)
        widths << QString::number(grid->columnWidth(column));
    WriteRegistryString(key, grid->objectName(), widths.join(';'));
}

void RestoreGridColumns(QTableWidget* grid, const QString& key)
{
    WatchShown(grid);
    const QString widths = ReadRegistryString(key, grid->objectName());
    if (widths.isEmpty())
        return;
    for (int i = 0;; ++i) {
        const QString field = GetToken(widths, ';', i);
        if (field.isEmpty())
            break;
        if (grid->columnCount() <= i)
            grid->setColumnCount(grid->columnCount() + 1);
        grid->setColumnWidth(i, static_cast<int>(cnum::ParseInt(field)));
    }
}

static void ClearRow(QTableWidget* grid, int row)
{
    for (int column = 0; column < grid->columnCount(); ++column)
        delete grid->takeItem(row, column);
}

void DeleteGridRow(QTableWidget* grid, int flags)
{
    if (!grid)
        return;
    if (grid->rowCount() <= 1) {
        if (grid->rowCount() == 1)
            ClearRow(grid, 0);
    } else if (grid->currentRow() >= 0) {
        grid->removeRow(grid->currentRow());
    }
    if (flags & 1)
        grid->setFocus();
}

void ClearGrid(QTableWidget* grid)
{
    grid->clearContents();
    grid->setRowCount(1);
}
