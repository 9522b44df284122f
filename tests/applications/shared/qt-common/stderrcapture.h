/*
 * Redirects std::cerr into a string stream while the object lives and restores the previous buffer
 * on destruction; m_text is declared before m_previous, so it exists when its buffer is taken.
 * lines() splits the text, dropping empty lines.
 */
#pragma once

#include <QStringList>

#include <iostream>
#include <sstream>

// Collects what is written to std::cerr while it lives.
class StderrCapture
{
public:
    StderrCapture()
        : m_previous(std::cerr.rdbuf(m_text.rdbuf()))
    {
    }
    ~StderrCapture() { std::cerr.rdbuf(m_previous); }

    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    QStringList lines() const
    {
        return QString::fromStdString(m_text.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    std::ostringstream m_text;
    std::streambuf *m_previous;
};
