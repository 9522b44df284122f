/*
 * Drives the SYLK state machine line by line. Each line restarts the machine in START, and the
 * states handle it until pos reaches the line end. A line on which DATA stored a K value emits one
 * cell.
 */
#include "sylkparser.h"

#include "sylkparserimpl.h"

#include <string>

SYLK_Parser::SYLK_Parser()
    : m_impl(std::make_unique<SYLK_ParserImpl>())
{
}

SYLK_Parser::~SYLK_Parser() = default;

void SYLK_Parser::parse(std::istream &text_stream)
{
    SYLK_ParserImpl &context = *m_impl;
    m_lineNumber = 0;
    // Row and column stay in the context between lines and between parses, so a cell without X or
    // Y reuses the last ones.
    while (std::getline(text_stream, context.line)) {
        ++m_lineNumber;
        if (!context.line.empty() && context.line.back() == '\r')
            context.line.pop_back();
        START::transit<START>(context);
        while (context.pos < context.line.size())
            context.current->handle(context);
        // pending is still true when the line was no cell record or its value was refused.
        if (!context.pending)
            emit dataItem(context.row, context.col, context.value);
    }
}
