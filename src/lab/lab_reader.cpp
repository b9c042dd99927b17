/*
 * Keeps one open archive across reads and answers each read with one signal; a failed query drops
 * the archive, so the next read opens it anew.
 */
#include "lab/lab_reader.h"

#include "lab/lab_feed.h"

#include <algorithm>

namespace kvizbor {

std::chrono::milliseconds next_read_after(std::chrono::milliseconds took, bool answered)
{
    constexpr std::chrono::milliseconds every{2000};
    // A read of 300 ms gives max(2000, 1200) = 2000 ms, one of 3 s gives 12000 ms.
    return answered ? std::max(every, 4 * took) : every;
}

Lab_Reader::Lab_Reader(Archive_Address address, QDateTime lesson_start)
    : address_(std::move(address)), lesson_start_(std::move(lesson_start))
{
}

Lab_Reader::~Lab_Reader() = default;

void Lab_Reader::read(const QDateTime& now)
{
    const Result<Lab_View> view = read_view(now);
    if (view)
        Q_EMIT view_read(*view, now);
    else
        Q_EMIT read_failed(view.reason(), now);
}

Result<Lab_View> Lab_Reader::read_view(const QDateTime& now)
{
    if (!archive_) {
        Result<std::unique_ptr<Archive>> opened = Archive::open(address_, Archive::Mode::read_only);
        if (!opened)
            return Failure{opened.reason()};
        // Set only after a successful open, so a failed one leaves archive_ null and the next read
        // tries again.
        archive_ = std::move(opened).value();
    }
    Result<Lab_View> view = read_lab_view(*archive_, lesson_start_, now);
    if (!view)
        archive_.reset(); // opened afresh next time, as a file replaced or a server restarted needs
    return view;
}

} // namespace kvizbor
