#pragma once

#include "fsm.h"

#include <QVariant>

#include <string>

// What the SYLK line reader knows while it reads one line; row and col carry
// over from line to line (a cell record may leave out Y or X).
struct SYLK_ParserImpl
{
    SYLK_ParserImpl();

    bool pending = true; // the line has not given a value yet
    std::string::size_type pos = 0; // next unread character of line
    std::string line; // without its line end
    unsigned row = 0; // last Y read
    unsigned col = 0; // last X read
    QVariant value; // the cell's value (a string)
    FSM::StateBase<SYLK_ParserImpl> *current = nullptr;
};

// Start of a line: a cell record has a C before its first semicolon.
class START : public FSM::State<START, SYLK_ParserImpl>
{
public:
    void onEntry(SYLK_ParserImpl &context) override;
    void handle(SYLK_ParserImpl &context) override;
    void onExit(SYLK_ParserImpl &context) override;
};

// The coordinate fields Y<n>; and X<n>;
class POS : public FSM::State<POS, SYLK_ParserImpl>
{
public:
    void handle(SYLK_ParserImpl &context) override;
};

// The K field: the value up to the end of the line, or between the first
// double quote after the K and the last of the line.
class DATA : public FSM::State<DATA, SYLK_ParserImpl>
{
public:
    void handle(SYLK_ParserImpl &context) override;
};
