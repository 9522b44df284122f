/*
 * Shows a video element's playlist as a numbered text block and opens a playlist editor window on
 * request. The menu keeps its own copy of the element's settings. The constructor builds the
 * single tab and fills the text through Reload. Each list the editor writes replaces the copy's
 * "Video" entry and refreshes the text. Only one editor is kept: opening another schedules the
 * previous one for deletion, and the destructor deletes whichever is still alive.
 */
#include "videomenu.h"

#include "menuparts.h"
#include "playlistwidget.h"

#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

VideoMenu::VideoMenu(int monitorNr, int presetNr, int elementNr, const QVariantMap &settings, QWidget *parent)
    : QWidget(parent)
    , m_monitorNr(monitorNr)
    , m_presetNr(presetNr)
    , m_elementNr(elementNr)
    , m_settings(settings)
    , m_box(new QGroupBox(QString()))
    , m_tabs(new QTabWidget(this))
{
    auto *grid = new QGridLayout(m_box);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(20);
    auto *edit = new QPushButton(QStringLiteral("Edit Playlist"), m_box);
    edit->setObjectName(QStringLiteral("Edit Playlist"));
    m_entries = MenuParts::textBlock(QStringLiteral("Playlist entries"), m_box);
    grid->addWidget(MenuParts::label(QStringLiteral("Playlist"), m_box), 0, 0);
    grid->addWidget(edit, 0, 1);
    grid->addWidget(m_entries, 1, 0, 10, 2);
    m_tabs->addTab(m_box, QStringLiteral("Video Settings"));
    m_tabs->setStyleSheet(QStringLiteral("QTabWidget{font:22px;}"));
    connect(edit, &QPushButton::clicked, this, &VideoMenu::openPlaylist);
    Reload();
}

VideoMenu::~VideoMenu()
{
    delete m_playlist.data();
}

PlaylistWidget *VideoMenu::playlistWindow() const
{
    return m_playlist;
}

void VideoMenu::Reload()
{
    int number = 0;
    QString text;
    // Empty entries are skipped and take no number: ["a", "", "b"] gives "1:  a" and "2:  b", each
    // ending in a newline.
    for (const QVariant &entry : m_settings[QStringLiteral("Video")].toList()) {
        qDebug() << "Playlist entries:" << MenuParts::forLog(entry);
        const QString name = entry.toString();
        if (name.isEmpty())
            continue;
        ++number;
        text += QString::number(number) + QStringLiteral(":  ") + MenuParts::forDisplay(name) + QLatin1Char('\n');
    }
    m_entries->setText(text);
}

void VideoMenu::openPlaylist()
{
    // The old window is deleted later, after this slot returns, while the QPointer is reassigned
    // to the new window right away.
    if (m_playlist)
        m_playlist->deleteLater();
    const QStringList offered {QStringLiteral("Q7424-R Channel 1"), QStringLiteral("Q7424-R Channel 2"),
                               QStringLiteral("Q7424-R Channel 3"), QStringLiteral("Q7424-R Channel 4")};
    // The editor has no parent, so the destructor deletes it explicitly.
    m_playlist = new PlaylistWidget(QStringLiteral("Video"), m_settings, offered, m_monitorNr, m_presetNr,
                                    m_elementNr);
    // Each written list becomes the menu's own, so a later window starts from it.
    connect(m_playlist, &PlaylistWidget::listWritten, this, [this](const QStringList &entries) {
        m_settings[QStringLiteral("Video")] = entries;
        Reload();
    });
    connect(m_playlist, &PlaylistWidget::readyReload, this, &VideoMenu::Reload);
    connect(m_playlist, &PlaylistWidget::readyReload, this, &VideoMenu::SettingChanged);
    m_playlist->show();
}

void VideoMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_tabs->resize(size());
}
