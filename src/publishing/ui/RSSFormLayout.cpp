// The reader's form: tool bar, tree, splitter, text, status bar, the two
// menus and the tree's three icons, captions and hints word for word.
#include "publishing/ui/RSSForm.h"
#include "publishing/ui/RSSMemo.h"
#include "shell/ui/MagickImage.h"

#include <QAction>
#include <QApplication>
#include <QFontDialog>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The tree's starting width in the splitter. The text gets the rest of the form's 758 pixels, so
// 758 - 225 = 533. It starts above kMinTreeWidth (150), so the minimum only matters once the user
// drags the splitter.
constexpr int kTreeWidth = 225;
// The side of every drawn icon. The coordinates in FeedIcon and LineIcon are laid out inside a 16
// by 16 square.
constexpr int kIconSide = 16;

// A feed's node reads as its channel's title once a walk has found it; the
// node's own text, which the user edits, stays the feed's URL and is its hint
// (shown without its password).
class TFeedCaptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Feed nodes get their hint from NodeHint, so the password in a URL is never shown in a
    // tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // Child lines, and help events other than tooltips, keep the base class's handling.
        if (event->type() != QEvent::ToolTip || index.parent().isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QToolTip::showText(event->globalPos(), TRSSForm::NodeHint(index), view);
        // Returning true marks the tooltip as handled, so the base class does not show the item's
        // own text over it.
        return true;
    }

protected:
    // Painting reads option->text. Swapping it after the base class has filled the icon, font and
    // the rest changes only what is drawn. The item's stored text stays the URL, and the editor is
    // filled from that stored text.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = TRSSForm::NodeCaption(index);
    }
};

// A feed's page with a corner mark: orange for new, grey for read.
QIcon FeedIcon(const QColor& mark)
{
    // The transparent fill keeps the corners clear, so only the page and its mark show against the
    // tree's background.
    QPixmap pixmap(kIconSide, kIconSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(Qt::white);
    // The page spans x 2..12 and y 1..14 of the 16-pixel square.
    painter.drawRect(2, 1, 10, 13);
    // Three text strokes are drawn, at y = 4, 7 and 10.
    for (int y = 4; y <= 10; y += 3)
        painter.drawLine(4, y, 10, y);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    // A radius of 3.5 around (12, 11) covers x 8.5..15.5. The mark overlaps the page's lower right
    // corner and stays inside the pixmap.
    painter.drawEllipse(QPointF(12, 11), 3.5, 3.5);
    return QIcon(pixmap);
}

// A child line's dot.
QIcon LineIcon()
{
    QPixmap pixmap(kIconSide, kIconSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x50, 0x70, 0xa0));
    // A dot of radius 2.5 centred in the square.
    painter.drawEllipse(QPointF(8, 8), 2.5, 2.5);
    return QIcon(pixmap);
}

// The hint is set both as tooltip and as status tip. The form's event override carries status tips
// to the status bar. Text sits under the icon, as the tool bar's own style asks.
QToolButton* ToolButton(QToolBar* bar, const char* name, const QString& caption, const QString& hint,
                        QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setIcon(QApplication::style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->addWidget(button);
    return button;
}

// With an empty hint, as the tree's menu items have, the tooltip falls back to the caption. An
// empty key sequence leaves the action without a shortcut.
QAction* Action(QObject* owner, const char* name, const QString& caption, const QString& hint,
                const QKeySequence& key = {})
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(name);
    action->setStatusTip(hint);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setShortcut(key);
    return action;
}

}  // namespace

// Builds every widget, menu and icon and wires the commands. The form's handlers rely on these
// members existing.
void TRSSForm::BuildLayout()
{
    setObjectName("RSSForm");
    setWindowTitle("Zuv AVI Raza Rodudi");
    // Only a title bar, a system menu and a close box are asked for; no minimize or maximize hints
    // are given.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(758, 547);
    // The icons are indexed as twGetImageIndex returns them: 0 for a new feed (orange mark), 1 for
    // a read feed (grey mark), 2 for a child line.
    icons_[0] = FeedIcon(QColor(0xf0, 0x80, 0x10));
    icons_[1] = FeedIcon(QColor(0xa0, 0xa0, 0xa0));
    icons_[2] = LineIcon();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With no margins or spacing, the tool bar, splitter and status bar sit edge to edge.
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setMinimumHeight(36);
    QStyle* style = QApplication::style();
    FileExit1 = Action(this, "FileExit1", "Exit", "Exit application");
    FileExit1->setIcon(style->standardIcon(QStyle::SP_DialogCloseButton));
    EditCut1 = Action(this, "EditCut1", "Cut", "Cut", QKeySequence::Cut);
    EditCopy1 = Action(this, "EditCopy1", "Copy", "Copy", QKeySequence::Copy);
    EditPaste1 = Action(this, "EditPaste1", "Paste", "Paste", QKeySequence::Paste);
    // The text area has these keys of its own; the buttons act on it.
    for (QAction* edit : {EditCut1, EditCopy1, EditPaste1})
        edit->setShortcutContext(Qt::WidgetShortcut);
    EditCut1->setIcon(style->standardIcon(QStyle::SP_ArrowUp));
    EditCopy1->setIcon(style->standardIcon(QStyle::SP_FileIcon));
    EditPaste1->setIcon(style->standardIcon(QStyle::SP_ArrowDown));
    ToolBar1->addAction(FileExit1);
    ToolBar1->addSeparator();
    ToolBar1->addAction(EditCut1);
    ToolBar1->addAction(EditCopy1);
    ToolBar1->addAction(EditPaste1);
    ToolBar1->addSeparator();
    FontToolButton = ToolButton(ToolBar1, "FontToolButton", "Font...", "Select blog font...",
                                QStyle::SP_FileDialogDetailedView);
    ToolBar1->addSeparator();
    DelFeedToolButton = ToolButton(ToolBar1, "DelFeedToolButton", "Delete link", "Delete selected link",
                                   QStyle::SP_TrashIcon);
    ToolBar1->addSeparator();
    AddFeedToolButton = ToolButton(ToolBar1, "AddFeedToolButton", "Add link", "Add a new link to a XML RSS feed",
                                   QStyle::SP_FileDialogNewFolder);
    ToolBar1->addSeparator();
    ReceiveToolButton = ToolButton(ToolBar1, "ReceiveToolButton", "Fetch", "Download all XML RSS blogs (F5)",
                                   QStyle::SP_BrowserReload);
    // The menu hangs off the Fetch button in MenuButtonPopup mode. The button's arrow opens it,
    // while a plain click on the button fetches all.
    ReceivePopup = new QMenu(this);
    ReceivePopup->setObjectName("ReceivePopup");
    Fetchall1 = Action(ReceivePopup, "Fetchall1", "Fetch all", "Receive all XML RSS feeds", Qt::Key_F5);
    Fetchselected1 = Action(ReceivePopup, "Fetchselected1", "Fetch selected", "Receive selected XML RSS feed",
                            Qt::Key_F6);
    ReceivePopup->addAction(Fetchall1);
    ReceivePopup->addAction(Fetchselected1);
    ReceiveToolButton->setMenu(ReceivePopup);
    ReceiveToolButton->setPopupMode(QToolButton::MenuButtonPopup);
    layout->addWidget(ToolBar1);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    // Neither pane can be dragged shut. The tree stops at its minimum width.
    Splitter1->setChildrenCollapsible(false);
    tw = new QTreeWidget(Splitter1);
    tw->setObjectName("tw");
    tw->setMinimumWidth(kMinTreeWidth);
    tw->setItemDelegate(new TFeedCaptionDelegate(tw));
    tw->setHeaderHidden(true);
    tw->setColumnCount(1);
    // Mouse tracking lets the view follow the pointer without a button held, so items react to
    // hovering.
    tw->setMouseTracking(true);  // hot tracking
    // Editing starts only on a click on the already selected node or on the platform's edit key.
    // Double clicks go to twDblClick and, with expansion on double click turned off, do not fold
    // the node.
    tw->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    tw->setExpandsOnDoubleClick(false);
    // The menu request is answered by the lambda below, which pops up FeedPopup.
    tw->setContextMenuPolicy(Qt::CustomContextMenu);
    // The form's eventFilter sees the tree's events and passes key releases on to twKeyUp.
    tw->installEventFilter(this);
    FeedPopup = new QMenu(this);
    FeedPopup->setObjectName("FeedPopup");
    // These actions are not kept as members; they are reached only through the connections below.
    QAction* fetchAll = Action(FeedPopup, "Fetchall2", "Fetch all", {}, Qt::Key_F5);
    QAction* fetchFeed = Action(FeedPopup, "Fetchfeed1", "Fetch feed", {}, Qt::Key_F6);
    QAction* addFeed = Action(FeedPopup, "Addfeed1", "Add feed", {});
    QAction* deleteFeed = Action(FeedPopup, "Deletefeed1", "Delete feed", {});
    QAction* clearFeed = Action(FeedPopup, "Clearfeedfromcache1", "Clear feed from cache", {});
    FeedPopup->addAction(fetchAll);
    FeedPopup->addAction(fetchFeed);
    FeedPopup->addSeparator();
    FeedPopup->addAction(addFeed);
    FeedPopup->addAction(deleteFeed);
    FeedPopup->addSeparator();
    FeedPopup->addAction(clearFeed);

    memo = new TFeedMemo(Splitter1);
    memo->setObjectName("memo");
    // Qt substitutes the nearest available family when this one is missing. The 13-pixel size
    // holds either way.
    QFont font("MS Sans Serif");
    font.setPixelSize(13);
    memo->setFont(font);
    // setTextColor colours text inserted from now on. The palette colours any text that carries no
    // colour of its own.
    memo->setTextColor(QColor(0x80, 0x00, 0x80));  // purple
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Text, QColor(0x80, 0x00, 0x80));
    memo->setPalette(palette);
    Splitter1->addWidget(tw);
    Splitter1->addWidget(memo);
    // The tree gets 225 pixels and the text the remaining 533. The splitter scales these in
    // proportion when the real width differs.
    Splitter1->setSizes({kTreeWidth, 758 - kTreeWidth});
    // A stretch of 1 gives the splitter all the height the tool bar and status bar leave.
    layout->addWidget(Splitter1, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    layout->addWidget(StatusBar);

    // The image widget stays hidden. ShowChannelImage uses it only to load the channel picture and
    // hand over its bitmap.
    MagickImage1 = new TMagickImage(this);
    MagickImage1->setObjectName("MagickImage1");
    MagickImage1->hide();
    FontDialog = new QFontDialog(this);
    FontDialog->setObjectName("FontDialog");

    connect(FileExit1, &QAction::triggered, this, &TRSSForm::FileExit1Execute);
    connect(EditCut1, &QAction::triggered, memo, &QTextEdit::cut);
    connect(EditCopy1, &QAction::triggered, memo, &QTextEdit::copy);
    connect(EditPaste1, &QAction::triggered, memo, &QTextEdit::paste);
    connect(FontToolButton, &QToolButton::clicked, this, &TRSSForm::FontToolButtonClick);
    connect(DelFeedToolButton, &QToolButton::clicked, this, &TRSSForm::DelFeedToolButtonClick);
    connect(AddFeedToolButton, &QToolButton::clicked, this, &TRSSForm::AddFeedToolButtonClick);
    // A plain click on the Fetch button runs the same command as "Fetch all".
    connect(ReceiveToolButton, &QToolButton::clicked, this, &TRSSForm::Fetchall1Click);
    // ReceivePopupPopup runs each time just before the menu appears.
    connect(ReceivePopup, &QMenu::aboutToShow, this, &TRSSForm::ReceivePopupPopup);
    connect(Fetchall1, &QAction::triggered, this, &TRSSForm::Fetchall1Click);
    connect(Fetchselected1, &QAction::triggered, this, &TRSSForm::DownloadFeedClick);
    connect(fetchAll, &QAction::triggered, this, &TRSSForm::Fetchall1Click);
    connect(fetchFeed, &QAction::triggered, this, &TRSSForm::DownloadFeedClick);
    connect(addFeed, &QAction::triggered, this, &TRSSForm::AddFeedToolButtonClick);
    connect(deleteFeed, &QAction::triggered, this, &TRSSForm::DelFeedToolButtonClick);
    connect(clearFeed, &QAction::triggered, this, &TRSSForm::Clearfeedfromcache1Click);
    // The request's position is in the viewport's coordinates, so it is mapped from the viewport
    // to the screen.
    connect(tw, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FeedPopup->popup(tw->viewport()->mapToGlobal(at)); });
    connect(tw, &QTreeWidget::itemSelectionChanged, this, &TRSSForm::twChange);
    connect(tw, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) { twDblClick(node); });
    // The end of the user's own editing only; the program's changes of a
    // node's text do not come this way.
    connect(tw->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { twEdited(tw->currentItem()); });
    // A link clicked in the text is opened only when MemoLinkClick finds it to be a web or FTP
    // address.
    connect(memo, &TFeedMemo::LinkClicked, this, &TRSSForm::MemoLinkClick);
    // Hints go to the status bar; a menu is a window of its own, so its
    // items' hints do not travel up to the form.
    for (QMenu* menu : {ReceivePopup, FeedPopup})
        connect(menu, &QMenu::hovered, this, [this](QAction* item) { StatusBar->showMessage(item->statusTip()); });
}
