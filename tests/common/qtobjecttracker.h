#pragma once

// Follows every QObject made on the main thread and destroyed from follow()
// to stop(), through Qt's hooks for tools (the table debuggers and inspectors
// use). It finds objects no test holds a pointer to: the ones Qt makes for
// itself. Objects of other threads (the simulated box's, say) are not
// followed: their classes cannot be asked while they are still being made.

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSet>
#include <QThread>

#include <QtGlobal>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern Q_CORE_EXPORT quintptr qtHookData[];

class QtObjectTracker
{
public:
    // From now on, objects made on the calling (main) thread are followed (a
    // second call changes nothing).
    static void follow()
    {
        if (qtHookData[HookVersion] < 1 || qtHookData[AddHook] == reinterpret_cast<quintptr>(&added))
            return;
        s_mainThread = QThread::currentThread();
        s_previousAdd = reinterpret_cast<Hook>(qtHookData[AddHook]);
        s_previousRemove = reinterpret_cast<Hook>(qtHookData[RemoveHook]);
        qtHookData[AddHook] = reinterpret_cast<quintptr>(&added);
        qtHookData[RemoveHook] = reinterpret_cast<quintptr>(&removed);
    }

    // No more following; what was followed is forgotten.
    static void stop()
    {
        if (qtHookData[AddHook] == reinterpret_cast<quintptr>(&added)) {
            qtHookData[AddHook] = reinterpret_cast<quintptr>(s_previousAdd);
            qtHookData[RemoveHook] = reinterpret_cast<quintptr>(s_previousRemove);
        }
        QMutexLocker locker(&s_mutex);
        s_objects.clear();
    }

    // The followed objects alive now that inherit className.
    static QList<QObject *> alive(const char *className)
    {
        QMutexLocker locker(&s_mutex);
        QList<QObject *> result;
        for (QObject *object : qAsConst(s_objects)) {
            if (object->inherits(className))
                result << object;
        }
        return result;
    }

    static int count(const char *className) { return alive(className).size(); }

    // Has the leak checker of the sanitizer build pass over these objects
    // and what they hold; returns how many there were.
    static int ignoreForLeakCheck(const QList<QObject *> &objects)
    {
#if defined(__SANITIZE_ADDRESS__)
        for (QObject *object : objects)
            __lsan_ignore_object(object);
#endif
        return objects.size();
    }

private:
    using Hook = void (*)(QObject *);
    enum { HookVersion = 0, AddHook = 3, RemoveHook = 4 };

    // Runs inside QObject's constructor: the object is not whole yet.
    static void added(QObject *object)
    {
        if (QThread::currentThread() == s_mainThread) {
            QMutexLocker locker(&s_mutex);
            s_objects.insert(object);
        }
        if (s_previousAdd)
            s_previousAdd(object);
    }

    static void removed(QObject *object)
    {
        {
            QMutexLocker locker(&s_mutex);
            s_objects.remove(object);
        }
        if (s_previousRemove)
            s_previousRemove(object);
    }

    static inline QMutex s_mutex;
    static inline QSet<QObject *> s_objects;
    static inline QThread *s_mainThread = nullptr;
    static inline Hook s_previousAdd = nullptr;
    static inline Hook s_previousRemove = nullptr;
};
