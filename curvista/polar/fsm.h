#pragma once

// A small state machine framework: states are stateless singletons acting on
// a context object, which holds all data and a pointer to its current state
// (a member `current` of type StateBase<Context> *).
namespace FSM {

template <typename Context>
class StateBase
{
public:
    // Action when the state becomes current.
    virtual void onEntry(Context &context) = 0;
    // One step of work: advances the context or changes the state.
    virtual void handle(Context &context) = 0;
    // Action when the state stops being current.
    virtual void onExit(Context &context) = 0;
    virtual ~StateBase() = default;
};

// Base of a concrete state S: one shared instance of S, and the transition.
template <typename S, typename Context>
class State : public StateBase<Context>
{
public:
    // The one instance of S, made on first use and kept to the end of the
    // program.
    static S &instance()
    {
        static S state;
        return state;
    }

    // Makes T current: the current state is exited, T entered.
    template <typename T>
    static void transit(Context &context)
    {
        if (context.current)
            context.current->onExit(context);
        context.current = &T::instance();
        context.current->onEntry(context);
    }

    void onEntry(Context &) override {}
    void onExit(Context &) override {}
};

} // namespace FSM
