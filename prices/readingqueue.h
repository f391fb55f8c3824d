#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class OfferReader;
class QTimer;

// Decides when the result pages are read. Reading a page keeps its renderer busy for tens of
// milliseconds (the script walks the page's text and asks for computed styles), and with
// dozens of tabs sharing a few renderers that work would compete with the pages still
// loading; the rows it adds would also make the panel appear and the page in front jump
// while it loads. So a loaded page is read once no result page is
// loading any more (or, should loading drag on, after a few seconds of patience), one page at
// a time; a tab the user brings to the front is read at once.
class ReadingQueue : public QObject {
    Q_OBJECT

public:
    explicit ReadingQueue(QObject *parent = nullptr);

    // From now on `reader` reads when this queue says so.
    void add(OfferReader *reader);
    // The tab of `reader` has come to the front: a page waiting to be read is read now.
    void bringForward(OfferReader *reader);

    // How long loaded pages wait for the others still loading.
    void setPatience(int ms);
    // Whether a result page is loading.
    bool anyLoading() const;

    static constexpr int PatienceMs = 5000;
    // How long one reading may take before the next page's turn comes anyway.
    static constexpr int AnswerMs = 3000;

private:
    void pageLoaded(OfferReader *reader);
    void readingEnded(OfferReader *reader);
    void readNext();

    QList<QPointer<OfferReader>> m_readers;
    QList<QPointer<OfferReader>> m_waiting;
    QPointer<OfferReader> m_reading;
    QTimer *m_patience;
    QTimer *m_answer;
};
