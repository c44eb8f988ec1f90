#include <audioout/AudioOutput.h>

#include <algorithm>
#include <cstring>

namespace oxel::audioout {

VoiceQueue::VoiceQueue(int frameBytes, AudioVoiceCallback* callback, BlockStartObserver observer)
    : frameBytes_(static_cast<std::uint32_t>(std::max(frameBytes, 1))), callback_(callback),
      observer_(std::move(observer)) {
    blocks_.reserve(64);
    notices_.reserve(64);
}

bool VoiceQueue::Submit(const std::uint8_t* bytes, std::uint32_t size, void* context, bool endOfStream) {
    if (size % frameBytes_ != 0 || (size > 0 && !bytes))
        return false;
    std::lock_guard lock(mutex_);
    blocks_.push_back(Block{bytes, size, 0, context, endOfStream});
    return true;
}

void VoiceQueue::Flush() {
    std::vector<void*> ended;
    {
        std::lock_guard lock(mutex_);
        for (const Block& block : blocks_)
            if (block.context)
                ended.push_back(block.context);
        blocks_.clear();
    }
    if (callback_)
        for (void* context : ended)
            callback_->OnBufferEnd(context);
}

int VoiceQueue::QueuedBuffers() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(blocks_.size());
}

void VoiceQueue::Pull(std::uint8_t* out, std::uint32_t size) {
    notices_.clear();
    std::uint32_t written = 0;
    {
        std::lock_guard lock(mutex_);
        std::size_t head = 0;
        while (head < blocks_.size() && (written < size || blocks_[head].size == 0)) {
            Block& block = blocks_[head];
            if (block.pulled == 0 && block.context)
                notices_.push_back(Notice{Notice::Start, block.context, framesPulled_});
            const std::uint32_t take = std::min(block.size - block.pulled, size - written);
            std::memcpy(out + written, block.bytes + block.pulled, take);
            block.pulled += take;
            written += take;
            framesPulled_ += take / frameBytes_;
            if (block.pulled < block.size)
                break;
            if (block.context)
                notices_.push_back(Notice{Notice::End, block.context, 0});
            if (block.endOfStream)
                notices_.push_back(Notice{Notice::StreamEnd, nullptr, 0});
            ++head;
        }
        blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(head));
    }
    std::memset(out + written, 0, size - written);
    if (!callback_)
        return;
    for (const Notice& notice : notices_) {
        switch (notice.kind) {
        case Notice::Start:
            callback_->OnBufferStart(notice.context);
            if (observer_)
                observer_(notice.position);
            break;
        case Notice::End:
            callback_->OnBufferEnd(notice.context);
            break;
        case Notice::StreamEnd:
            callback_->OnStreamEnd();
            break;
        }
    }
}

} // namespace oxel::audioout
