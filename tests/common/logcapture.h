#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <algorithm>
#include <initializer_list>

// Collects the Qt log messages of every thread while it lives, and passes
// them on to the handler before it. Captures nest: a capture made while
// another lives collects too, and the outer one goes on collecting.
class LogCapture
{
public:
    LogCapture()
        : m_outer(current())
    {
        current() = this;
        if (!m_outer)
            m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        current() = m_outer;
        if (!m_outer)
            qInstallMessageHandler(m_previous);
    }

    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    // The lines of one kind (QtWarningMsg, QtDebugMsg, ...).
    QStringList lines(QtMsgType type) const { return linesOf({type}); }
    // The warnings and errors, in order.
    QStringList warnings() const { return linesOf({QtWarningMsg, QtCriticalMsg}); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
        m_types.clear();
    }
    bool contains(const QString &line) const { return lines().contains(line); }
    // The lines that begin with the text.
    QStringList startingWith(const QString &text) const
    {
        QStringList result;
        for (const QString &line : lines()) {
            if (line.startsWith(text))
                result << line;
        }
        return result;
    }

private:
    QStringList linesOf(std::initializer_list<QtMsgType> types) const
    {
        QMutexLocker lock(&m_mutex);
        QStringList result;
        for (int i = 0; i < m_lines.size(); ++i) {
            if (std::find(types.begin(), types.end(), m_types.at(i)) != types.end())
                result << m_lines.at(i);
        }
        return result;
    }

    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *capture = current();
        if (!capture)
            return;
        for (; capture->m_outer; capture = capture->m_outer)
            capture->add(type, message);
        capture->add(type, message);
        if (capture->m_previous)
            capture->m_previous(type, context, message);
    }
    void add(QtMsgType type, const QString &message)
    {
        QMutexLocker lock(&m_mutex);
        m_lines << message;
        m_types << type;
    }

    mutable QMutex m_mutex;
    QStringList m_lines;
    QVector<QtMsgType> m_types;
    LogCapture *m_outer = nullptr;
    QtMessageHandler m_previous = nullptr;
};
