#pragma once
// Turning a job kind into a job. A kind is a plain description:
//
//   struct MyJob {
//       using Input = ...;    // moved into the job when it is added
//       using Result = ...;   // default-constructed until the job ran
//       static constexpr const char* kName = "MyJob";
//       static Result Execute(Input input, const std::atomic<bool>& cancelled);  // worker thread
//       static JobInputDescription Describe(const Input& input);  // optional, for the statistics
//   };
//
// Long execute steps look at `cancelled` and give up early when it is set. A kind can also
// specialise detail::JobExecutor instead of providing Execute.

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "foundation/fs/SizeCalculatorStream.h"
#include "foundation/jobs/Job.h"
#include "foundation/jobs/JobInputDescription.h"

namespace talvo {

// Called on the main thread with the job's id and its result.
template <class Kind>
using JobCallback = std::function<void(int32_t jobId, typename Kind::Result result)>;

namespace detail {

template <class Kind>
struct JobExecutor {
    static typename Kind::Result Execute(typename Kind::Input input, const std::atomic<bool>& cancelled) {
        return Kind::Execute(std::move(input), cancelled);
    }
};

// The kinds of this system run in process: nothing of theirs is written or read.
template <class Kind>
struct UnimplementedJobDataSerializer {
    template <class T>
    static void Write(Stream&, const T&) {}
    template <class T>
    static void Read(Stream&, T& value) {
        value = T{};
    }
};

template <class Kind>
class JobImplBase : public Job {
public:
    using Input = typename Kind::Input;
    using Result = typename Kind::Result;

    JobImplBase(Input input, JobCallback<Kind> callback)
        : input_(std::move(input)), callback_(std::move(callback)) {}

    void OnCompleted() override {
        // The owner's handle reads as invalid from here on, inside the callback too.
        MarkEnded();
        callback_(GetId(), std::move(result_));
    }
    const char* GetName() const override { return Kind::kName; }
    JobInputDescription DescribeInput() const override {
        if constexpr (requires(const Input& in) { Kind::Describe(in); }) {
            return Kind::Describe(input_);
        } else {
            return {};
        }
    }

protected:
    Input input_;
    Result result_{};
    JobCallback<Kind> callback_;
};

template <class Kind, class Executor = JobExecutor<Kind>, class Serializer = UnimplementedJobDataSerializer<Kind>>
class JobImpl final : public JobImplBase<Kind> {
public:
    using JobImplBase<Kind>::JobImplBase;

    int64_t GetJobDataSize() override { return SerializedSize(this->input_); }
    void SerializeJobData(Stream& stream) override { Serializer::Write(stream, this->input_); }
    int64_t GetResultDataSize() override { return SerializedSize(this->result_); }
    void SerializeResult(Stream& stream) override { Serializer::Write(stream, this->result_); }
    void DeserializeResult(Stream& stream) override { Serializer::Read(stream, this->result_); }

    void Execute() override {
        this->result_ = Executor::Execute(std::move(this->input_), this->CancelledFlag());
    }

private:
    template <class T>
    static int64_t SerializedSize(const T& value) {
        SizeCalculatorStream counter;
        Serializer::Write(counter, value);
        return counter.GetSize();
    }
};

}  // namespace detail
}  // namespace talvo
