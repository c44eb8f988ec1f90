/*
 * Queues sound blocks and copies them into output buffers on demand, reporting block starts, block
 * ends and stream ends on the way. Submit appends, Pull consumes from the front and Flush
 * discards, all under one mutex. Only pointers are queued, so a block's bytes must stay valid
 * until it ends.
 */
#include <audioout/AudioOutput.h>

#include <algorithm>
#include <cstring>

namespace oxel::audioout {

// A frame size below 1 becomes 1, as other methods divide by it.
VoiceQueue::VoiceQueue(int frameBytes, AudioVoiceCallback* callback, BlockStartObserver observer)
    : frameBytes_(static_cast<std::uint32_t>(std::max(frameBytes, 1))), callback_(callback),
      observer_(std::move(observer)) {
    blocks_.reserve(64);
}

bool VoiceQueue::Submit(const std::uint8_t* bytes, std::uint32_t size, void* context, bool endOfStream) {
    // An empty block passes even with null bytes, so it can carry just an end of stream.
    if (size % frameBytes_ != 0 || (size > 0 && !bytes))
        return false;
    std::lock_guard lock(mutex_);
    blocks_.push_back(Block{bytes, size, 0, context, endOfStream});
    return true;
}

void VoiceQueue::Flush() {
    std::lock_guard lock(mutex_);
    // Blocks that never started get their end too, but no stream end is reported.
    if (callback_)
        for (const Block& block : blocks_)
            if (block.context)
                callback_->OnBufferEnd(block.context);
    blocks_.clear();
}

int VoiceQueue::QueuedBuffers() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(blocks_.size());
}

std::int64_t VoiceQueue::QueuedFrames() const {
    std::lock_guard lock(mutex_);
    std::int64_t bytes = 0;
    for (const Block& block : blocks_)
        bytes += block.size - block.pulled;
    return bytes / frameBytes_;
}

void VoiceQueue::Pull(std::uint8_t* out, std::uint32_t size) {
    // The callbacks fire under the lock: a block's owner learns that it ended (through
    // QueuedBuffers or OnBufferEnd) only after every callback naming it has returned, so it may
    // refill the block at once.
    std::lock_guard lock(mutex_);
    std::uint32_t written = 0;
    std::size_t head = 0;
    // Empty blocks are finished even when the output is full.
    while (head < blocks_.size() && (written < size || blocks_[head].size == 0)) {
        Block& block = blocks_[head];
        if (block.pulled == 0 && block.context && callback_) {
            // The offset counts frames within this pull: with 1600-frame blocks pulled 1000 at a
            // time, the second block starts at 600 in the second pull.
            callback_->OnBufferStartInPull(block.context, written / frameBytes_);
            if (observer_)
                observer_(framesPulled_);
        }
        const std::uint32_t take = std::min(block.size - block.pulled, size - written);
        std::memcpy(out + written, block.bytes + block.pulled, take);
        block.pulled += take;
        written += take;
        framesPulled_ += take / frameBytes_;
        // It stays at the head with pulled above zero, so its start is not reported again.
        if (block.pulled < block.size)
            break;
        if (block.context && callback_)
            callback_->OnBufferEnd(block.context);
        if (block.endOfStream && callback_)
            callback_->OnStreamEnd();
        ++head;
    }
    blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(head));
    std::memset(out + written, 0, size - written);
}

} // namespace oxel::audioout
