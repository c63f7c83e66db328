/*
 * Builds the program's own manual viewer around a QHelpEngine that works on a copy of the
 * collection in a temporary folder, with contents, index and search tabs and a toolbar all
 * steering one HelpBrowser that reads qthelp pages from that engine. ShowTopic falls back to the
 * home page when a page is missing and brings the window forward. Search stores its words in
 * pendingSearch, and RunSearch sends them only while no indexing runs. The indexing flag is set
 * before reindexing starts and cleared by indexingFinished, which then runs any search that
 * waited.
 */
#include "app/HelpWindow.h"

#include "app/HelpTopics.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

HelpBrowser::HelpBrowser(QHelpEngine& engine, QWidget* parent) : QTextBrowser(parent), Engine(engine) {
    setObjectName(QStringLiteral("HelpBrowser"));
}

// Pages and the images or style sheets they link by qthelp address come from the engine's copy of
// the collection; any other address loads as QTextBrowser would.
QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    if (name.scheme() == QLatin1String("qthelp"))
        return Engine.fileData(name);
    return QTextBrowser::loadResource(type, name);
}

namespace {

// The text serves as label, tooltip and accessible name; parent must be non-null, since its style
// supplies the icon.
QToolButton* NavigationButton(const QString& name, const QString& text, QStyle::StandardPixmap icon,
                              QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// The collection and its documentation are copied beside each other, as the collection names them.
bool CopyCollection(const QString& collection, const QString& folder, QString& copy) {
    // False when the collection is not a file or either copy fails; QFile::copy also fails if the
    // target exists. The documentation is looked for in the collection's folder under its fixed
    // name, and copy is filled in even on failure.
    const QFileInfo source(collection);
    const QString documentation = source.dir().filePath(HelpTopics::DocumentationFile);
    copy = folder + QLatin1Char('/') + source.fileName();
    return source.isFile() && QFile::copy(collection, copy) &&
           QFile::copy(documentation, folder + QLatin1Char('/') + HelpTopics::DocumentationFile);
}

} // namespace

HelpWindow::HelpWindow(const QString& collection, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Glemo Vizevo User's Manual"));
    resize(900, 640);

    QString copy;
    // An invalid temporary folder or a failed copy gives the engine an empty collection path, so
    // ok turns false while the widgets below are still built.
    const bool copied = folder.isValid() && CopyCollection(collection, folder.path(), copy);
    engine = new QHelpEngine(copied ? copy : QString(), this);
    // ok needs the copy, a successful setupData and the manual's namespace registered in the copy;
    // ShowTopic refuses everything without it.
    ok = copied && engine->setupData() && engine->registeredDocumentations().contains(HelpTopics::Namespace);

    browser = new HelpBrowser(*engine, this);
    auto* back =
        NavigationButton(QStringLiteral("cmdBack"), QStringLiteral("Back"), QStyle::SP_ArrowBack, this);
    auto* forward = NavigationButton(QStringLiteral("cmdForward"), QStringLiteral("Forward"),
                                     QStyle::SP_ArrowForward, this);
    auto* home =
        NavigationButton(QStringLiteral("cmdHome"), QStringLiteral("Home"), QStyle::SP_DirHomeIcon, this);
    // Both start disabled and from then on follow the browser's history signals.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QToolButton::clicked, browser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, browser, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, this, [this] { ShowTopic(HelpTopics::Home); });
    connect(browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);

    searchBox = new QLineEdit(this);
    searchBox->setObjectName(QStringLiteral("txtSearch"));
    searchBox->setPlaceholderText(QStringLiteral("Search the manual"));
    searchBox->setAccessibleName(QStringLiteral("Search the manual"));
    searchBox->setClearButtonEnabled(true);
    connect(searchBox, &QLineEdit::returnPressed, this, [this] { Search(searchBox->text()); });

    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(home);
    bar->addStretch();
    bar->addWidget(searchBox, 1);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabsNavigation"));
    QHelpContentWidget* contents = engine->contentWidget();
    contents->setObjectName(QStringLiteral("lstContents"));
    contents->setHeaderHidden(true);
    tabs->addTab(contents, QStringLiteral("&Contents"));
    connect(contents, &QHelpContentWidget::linkActivated, browser,
            [this](const QUrl& url) { browser->setSource(url); });

    auto* indexTab = new QWidget(this);
    auto* indexFilter = new QLineEdit(indexTab);
    indexFilter->setObjectName(QStringLiteral("txtIndexFilter"));
    indexFilter->setPlaceholderText(QStringLiteral("Look for"));
    indexFilter->setAccessibleName(QStringLiteral("Look for in the index"));
    QHelpIndexWidget* index = engine->indexWidget();
    index->setObjectName(QStringLiteral("lstIndex"));
    auto* indexLayout = new QVBoxLayout(indexTab);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    indexLayout->addWidget(indexFilter);
    indexLayout->addWidget(index);
    tabs->addTab(indexTab, QStringLiteral("&Index"));
    // The list narrows with each change of the filter text, and Return opens the current entry.
    connect(indexFilter, &QLineEdit::textChanged, index,
            [index](const QString& text) { index->filterIndices(text); });
    connect(indexFilter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    connect(index, &QHelpIndexWidget::documentActivated, browser,
            [this](const QHelpLink& document, const QString&) { browser->setSource(document.url); });
    // A keyword tied to several pages opens the first of them; an empty list opens nothing.
    connect(index, &QHelpIndexWidget::documentsActivated, browser,
            [this](const QList<QHelpLink>& documents, const QString&) {
                if (!documents.isEmpty())
                    browser->setSource(documents.first().url);
            });

    QHelpSearchEngine* search = engine->searchEngine();
    searchTab = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchTab);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(search->queryWidget());
    searchLayout->addWidget(search->resultWidget(), 1);
    tabs->addTab(searchTab, QStringLiteral("&Search"));
    // A search started from the Search tab's own field also goes through Search, so it is trimmed,
    // copied into the top box and held while indexing runs.
    connect(search->queryWidget(), &QHelpSearchQueryWidget::search, this,
            [this, search] { Search(search->queryWidget()->searchInput()); });
    connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, browser,
            [this](const QUrl& url) { browser->setSource(url); });
    connect(search, &QHelpSearchEngine::indexingStarted, this, [this] { indexing = true; });
    connect(search, &QHelpSearchEngine::indexingFinished, this, [this] {
        indexing = false;
        if (!pendingSearch.isEmpty())
            RunSearch();
    });
    connect(search, &QHelpSearchEngine::searchingFinished, this, &HelpWindow::SearchFinished);

    // The chapters are listed open, and the page just shown is marked, so the reader sees where they are.
    const auto markPage = [this, contents] {
        // A page the contents do not list gives an invalid index, and the selection is then left
        // as it was.
        const QModelIndex item = contents->indexOf(browser->source());
        if (item.isValid())
            contents->setCurrentIndex(item);
    };
    connect(browser, &QTextBrowser::sourceChanged, this, markPage);
    // Only the top level is expanded, and only once the content model reports its contents
    // created; the page shown by then is marked at that moment.
    connect(engine->contentModel(), &QHelpContentModel::contentsCreated, this, [contents, markPage] {
        contents->expandToDepth(0);
        markPage();
    });

    // The platform's Find keys put the cursor in the top search box with its text selected.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        searchBox->setFocus(Qt::ShortcutFocusReason);
        searchBox->selectAll();
    });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(tabs);
    splitter->addWidget(browser);
    splitter->setStretchFactor(1, 1);
    // Extra width goes to the page; the start is 260 pixels of tabs beside 640 of page.
    splitter->setSizes({260, 640});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);

    // With ok false no reindexing starts and indexing stays false, so a Search runs RunSearch at
    // once.
    if (ok) {
        indexing = true; // a search before the index is ready waits for it
        search->reindexDocumentation();
    }
}

HelpWindow::~HelpWindow() {
    // The search engine writes its index into the temporary folder from another thread: it ends before the
    // folder goes.
    engine->searchEngine()->cancelIndexing();
    // The engine is a child of this window, but children are deleted only after the members, by
    // which point the QTemporaryDir would already have removed the folder; deleting it here comes
    // first.
    delete engine;
}

bool HelpWindow::ShowTopic(const QString& topic) {
    if (!ok)
        return false;
    QUrl url = HelpTopics::Url(topic);
    // The page is checked without its anchor: for "launch-pad.html#com-port" the engine is asked
    // for launch-pad.html, and if that has no data both url and page become the home page, with no
    // anchor.
    QUrl page = url.adjusted(QUrl::RemoveFragment);
    if (engine->fileData(page).isEmpty()) {
        url = page = HelpTopics::Url(HelpTopics::Home);
        if (engine->fileData(page).isEmpty())
            return false;
    }
    browser->setSource(url);
    BringToFront();
    return true;
}

void HelpWindow::Search(const QString& words) {
    pendingSearch = words.trimmed();
    // Blank words clear any waiting search and do nothing more; otherwise both fields show the
    // words and the Search tab comes up before the search runs or waits.
    if (pendingSearch.isEmpty())
        return;
    searchBox->setText(pendingSearch);
    engine->searchEngine()->queryWidget()->setSearchInput(pendingSearch);
    tabs->setCurrentWidget(searchTab);
    if (!indexing)
        RunSearch();
}

void HelpWindow::RunSearch() {
    // The search takes "-" before a word as "without"; a word joined by hyphens ("time-out") is meant as
    // one, so it is searched as a phrase.
    static const QRegularExpression joined(QStringLiteral("(?<![\\w\"-])(\\w+(?:-\\w+)+)(?![\\w\"])"));
    // Taking the text empties pendingSearch, so indexingFinished does not run the same query
    // again. Example: time-out error becomes "time-out" error, while -word, a quoted word and a
    // word without hyphens are left as they are.
    QString query = std::exchange(pendingSearch, QString());
    query.replace(joined, QStringLiteral("\"\\1\""));
    engine->searchEngine()->search(query);
}

void HelpWindow::BringToFront() {
    // Inside a modal box or dialog the help window is made its transient child: the box then leaves it
    // usable, and it stays above the box.
    create();
    QWidget* modal = QApplication::activeModalWidget();
    // When the help window is itself the active modal widget, its transient parent is left
    // unchanged.
    if (modal && modal != this)
        windowHandle()->setTransientParent(modal->windowHandle());
    else if (!modal)
        windowHandle()->setTransientParent(nullptr);
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}
