/*
 * Runs three archive queries in turn, giving up with the reason of the first that fails, and makes
 * the lesson's view from their results.
 */
#include "lab/lab_feed.h"

namespace kvizbor {

Result<Lab_View> read_lab_view(Archive& archive, const QDateTime& lesson_start,
                               const QDateTime& now)
{
    // For a lesson begun at 08:00 this asks for batches from 20:00 the evening before, 43200 s
    // back.
    Result<std::vector<Archived_Batch>> batches = archive.collected_batches_since(
        lesson_start.addSecs(-std::chrono::seconds(lab_read_back).count()));
    if (!batches)
        return Failure{batches.reason()};
    Result<std::vector<Machine_Status>> machines = archive.machines();
    if (!machines)
        return Failure{machines.reason()};
    Result<std::vector<Tampering_Event>> events = archive.tampering_events();
    if (!events)
        return Failure{events.reason()};
    const std::vector<Archived_Stream> streams = rebuild_streams(*batches);
    return lab_view(streams, *machines, *events, lesson_start, now);
}

} // namespace kvizbor
