/*
 * Keeps two buffers under one mutex: writes go to bytes_, reads come from visible_, and publish or
 * finish carries the changes across. Sinks and sources are cursors with their own positions over
 * one shared file, which they hold by reference, so the file must outlive them. A writer writes
 * and publishes as often as it likes and then calls finish, which also releases readers that still
 * wait.
 */
#include "GrowingFile.h"

#include <algorithm>
#include <cstring>

namespace VelmoraTest {

void GrowingFile::write(unsigned long long offset, const unsigned char* bytes, unsigned long long n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A write past the end also creates the gap before it, so the change starts at the old end:
    // with 100 bytes present, a write at 150 marks 100.
    changedFrom_ = std::min(changedFrom_, std::min<unsigned long long>(offset, bytes_.size()));
    if (bytes_.size() < offset + n)
        bytes_.resize(offset + n);
    if (n != 0)
        std::memcpy(bytes_.data() + offset, bytes, n);
}

unsigned long long GrowingFile::written() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
}

void GrowingFile::publish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        showWritten();
    }
    // Notified after the lock is released, so that a woken reader does not at once block on the
    // mutex.
    grown_.notify_all();
}

void GrowingFile::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        showWritten();
        // Set under the same lock as the last copy, so whoever sees the file finished also sees
        // its last bytes published.
        finished_ = true;
    }
    grown_.notify_all();
}

void GrowingFile::showWritten()
{
    if (changedFrom_ >= bytes_.size())
        return;
    visible_.resize(bytes_.size());
    // One range from the lowest change to the end covers patches and appended bytes alike: with
    // 1000 bytes published, a patch at 40 and growth to 1200 copy bytes 40 to 1199.
    std::memcpy(visible_.data() + changedFrom_, bytes_.data() + changedFrom_, bytes_.size() - changedFrom_);
    changedFrom_ = ~0ULL;
}

unsigned long long GrowingFile::published() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return visible_.size();
}

bool GrowingFile::finished() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

unsigned long long GrowingFile::waitBeyond(unsigned long long seen) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested again after every wake-up, so a spurious one does no harm. For a
    // finished file the result may be no larger than `seen`, which tells the caller that no more
    // bytes came.
    grown_.wait(lock, [&] { return visible_.size() > seen || finished_; });
    return visible_.size();
}

unsigned long long GrowingFile::read(unsigned long long offset, unsigned char* buffer, unsigned long long n) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Also keeps the subtraction below from wrapping round when the offset lies past the published
    // end.
    if (offset >= visible_.size())
        return 0;
    const unsigned long long count = std::min(n, visible_.size() - offset);
    std::memcpy(buffer, visible_.data() + offset, count);
    return count;
}

std::vector<unsigned char> GrowingFile::bytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

void GrowingFileSink::write(const unsigned char* buffer, unsigned long long howMuch)
{
    file_.write(position_, buffer, howMuch);
    position_ += howMuch;
}

unsigned long long GrowingFileSink::seek(unsigned long long position)
{
    // Limited by what is written, not by what is published, so that the writer can go back and
    // patch bytes that readers do not see yet.
    position_ = std::min(position, file_.written());
    return position_;
}

unsigned long long GrowingFileSource::read(unsigned char* buffer, unsigned long long howMuch)
{
    // A result of 0 for a non-empty request means nothing more is published at this position;
    // finalSize tells whether the file is finished.
    const unsigned long long n = file_.read(position_, buffer, howMuch);
    position_ += n;
    return n;
}

unsigned long long GrowingFileSource::skip(unsigned long long howMuch)
{
    const unsigned long long n = std::min(howMuch, remaining());
    position_ += n;
    return n;
}

unsigned long long GrowingFileSource::remaining() const
{
    // Read once, so that the comparison and the subtraction use the same size even if the writer
    // publishes in between.
    const unsigned long long published = file_.published();
    return published > position_ ? published - position_ : 0;
}

void GrowingFileSource::discard() { position_ = std::max(position_, file_.published()); }

unsigned long long GrowingFileSource::seek(unsigned long long position)
{
    position_ = std::min(position, file_.published());
    return position_;
}

bool GrowingFileSource::finalSize(unsigned long long& size)
{
    // Asked before the size is taken; in the other order, a finish between the two calls could
    // pair the final state with an older size.
    if (!file_.finished())
        return false;
    size = file_.published();
    return true;
}

} // namespace VelmoraTest
