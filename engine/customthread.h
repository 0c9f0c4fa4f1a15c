#pragma once

#include <QThread>

// Pumps the live preview of one camera side to the page. Stopped by an
// interruption request; the engine keeps its video valid until it has left its loop.
class customThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;
};
