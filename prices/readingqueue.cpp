#include "prices/readingqueue.h"

#include "prices/offerreader.h"

#include <QTimer>

ReadingQueue::ReadingQueue(QObject *parent)
    : QObject(parent)
    , m_patience(new QTimer(this))
    , m_answer(new QTimer(this))
{
    m_patience->setSingleShot(true);
    m_patience->setInterval(PatienceMs);
    connect(m_patience, &QTimer::timeout, this, &ReadingQueue::readNext);
    // A page that never answers (its renderer hung or gone) does not hold up the others.
    m_answer->setSingleShot(true);
    m_answer->setInterval(AnswerMs);
    connect(m_answer, &QTimer::timeout, this, [this] {
        m_reading = nullptr;
        readNext();
    });
}

void ReadingQueue::add(OfferReader *reader)
{
    reader->setReadsOnLoad(false);
    m_readers.removeIf([](const QPointer<OfferReader> &r) { return r.isNull(); });
    m_readers << reader;
    connect(reader, &OfferReader::pageLoaded, this, [this, reader] { pageLoaded(reader); });
    connect(reader, &OfferReader::readingEnded, this, [this, reader] { readingEnded(reader); });
    connect(reader, &OfferReader::loadingChanged, this, [this](bool loading) {
        if (!loading)
            readNext();
    });
    connect(reader, &QObject::destroyed, this, [this] {
        // The reading under way may have been this one's.
        if (!m_reading && m_answer->isActive()) {
            m_answer->stop();
            readNext();
        }
    });
}

void ReadingQueue::setPatience(int ms)
{
    m_patience->setInterval(ms);
}

void ReadingQueue::bringForward(OfferReader *reader)
{
    if (m_waiting.removeAll(reader) > 0)
        reader->read();
}

void ReadingQueue::pageLoaded(OfferReader *reader)
{
    m_waiting.removeAll(reader);
    m_waiting << reader;
    if (!m_patience->isActive())
        m_patience->start();
    readNext();
}

void ReadingQueue::readingEnded(OfferReader *reader)
{
    if (reader != m_reading)
        return;
    m_reading = nullptr;
    m_answer->stop();
    readNext();
}

void ReadingQueue::readNext()
{
    if (m_reading)
        return;
    // A tab being closed (or the whole window) takes its page with it: nothing to read there.
    m_waiting.removeIf([](const QPointer<OfferReader> &r) { return r.isNull() || !r->canRead(); });
    if (m_waiting.isEmpty()) {
        m_patience->stop();
        return;
    }
    if (m_patience->isActive() && anyLoading())
        return;
    m_reading = m_waiting.takeFirst();
    m_answer->start();
    m_reading->read();
}

bool ReadingQueue::anyLoading() const
{
    for (const QPointer<OfferReader> &reader : m_readers) {
        if (reader && reader->isLoading())
            return true;
    }
    return false;
}
