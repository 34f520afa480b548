/*
 * Counts ticks. While FeedOn is "0", it shows the failed picture and balloon once the count
 * reaches BalloonTicks, then restarts the count; any other value only sets the picture and wraps
 * the count.
 */
#include "monitor/FeedWatch.h"

#include "monitor/MonitorArtwork.h"

namespace Monitor {

FeedWatch::Step FeedWatch::tick(const QString& feedOn)
{
    ++m_checkCount;
    Step step;
    if (feedOn == QLatin1String("0")) {
        if (m_checkCount < BalloonTicks)
            return step;
        step.picture = MonitorArtwork::FailedPicture;
        step.balloon = true;
        m_checkCount = 0;
        return step;
    }
    step.picture = feedOn == QLatin1String("1") ? MonitorArtwork::LivePicture : MonitorArtwork::IdlePicture;
    if (m_checkCount >= BalloonTicks)
        m_checkCount = 0;
    return step;
}

} // namespace Monitor
