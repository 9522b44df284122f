/*
 * Builds the mark window's three buttons and turns a ping or delete press into a single pinged
 * signal before closing.
 */
#include "commitwidget.h"

#include <QPushButton>

CommitWidget::CommitWidget(int Marktype, QWidget *parent)
    : QWidget(parent)
    , m_markType(Marktype)
{
    setStyleSheet(QStringLiteral("QPushButton{ font-size:25px; }"));

    m_pingButton = new QPushButton(this);
    m_pingButton->setObjectName(QStringLiteral("pingButton"));
    // Only mark types 1 and 2 get a ping label and colour; any other type leaves the ping button
    // blank.
    if (Marktype == 1) {
        m_pingButton->setText(QStringLiteral("Ping\nPort Mark"));
        m_pingButton->setStyleSheet(QStringLiteral("QPushButton{background-color:#fc6262}"));
    } else if (Marktype == 2) {
        m_pingButton->setText(QStringLiteral("Ping\nStarboard Mark"));
        m_pingButton->setStyleSheet(QStringLiteral("QPushButton{background-color:#29a729}"));
    }
    connect(m_pingButton, &QPushButton::clicked, this, &CommitWidget::ping);

    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);

    m_deleteButton = new QPushButton(QStringLiteral("Delete\nMark"), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    connect(m_deleteButton, &QPushButton::clicked, this, &CommitWidget::deleteMark);

    // Application modal: the rest of the program takes no input while the window is open.
    setWindowModality(Qt::ApplicationModal);
}

void CommitWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Ping fills the left half, and delete and cancel stack in the right half. For 400 by 200,
    // ping is 10,10 190x180, delete is 210,10 180x85 and cancel is 210,105 180x85.
    const int hw = width() / 2;
    const int hh = height() / 2;
    m_pingButton->setGeometry(10, 10, hw - 10, height() - 20);
    m_deleteButton->setGeometry(hw + 10, 10, hw - 20, hh - 15);
    m_cancelButton->setGeometry(hw + 10, hh + 5, hw - 20, hh - 15);
}

void CommitWidget::ping()
{
    emit pinged(m_markType);
    close();
}

void CommitWidget::deleteMark()
{
    // The negative type marks a delete, for example -2 for the starboard mark.
    emit pinged(-m_markType);
    close();
}
