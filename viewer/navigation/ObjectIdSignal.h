#pragma once
// A string signal that follows an object signal with the id of its object (empty for none); its
// own observers hear only real changes of the id.

#include <string>

#include "foundation/signal/Signal.h"
#include "viewer/scene/ZObject.h"

namespace talvo::viewer {

class ObjectIdSignal final : public Signal<std::string> {
public:
    // The source outlives this signal.
    explicit ObjectIdSignal(Signal<ZObject*>& source)
        : Signal<std::string>(IdOf(source.Get())),
          source_(source),
          connection_(source.Connect(MakeObserver<ZObject*>([this](ZObject* object) { Set(IdOf(object)); }), false)) {}
    ~ObjectIdSignal() override { source_.Disconnect(connection_); }

private:
    static std::string IdOf(const ZObject* object) { return object != nullptr ? object->GetId() : std::string(); }

    Signal<ZObject*>& source_;
    int32_t connection_;
};

}  // namespace talvo::viewer
