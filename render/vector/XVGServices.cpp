/*
 * Keeps the installed vector-graphics services in one function-local static, made on first use,
 * with setters and getters for each.
 */
#include "render/vector/XVGServices.h"

#include "render/vector/XVGEntityBuilder.h"

namespace talvo::render {
namespace {

struct Services {
    IXVGLoader* loader = nullptr;
    XVGImpostorFactory impostors;
    XVGEntityFactory entities;
    ISwfPictureSource* converter = nullptr;
};

Services& GetServices() {
    static Services services;
    return services;
}

}  // namespace

void SetXVGLoader(IXVGLoader* loader) { GetServices().loader = loader; }
IXVGLoader* GetXVGLoader() { return GetServices().loader; }
// No default impostor factory exists, so while none is set the models make no impostors.
void SetXVGImpostorFactory(XVGImpostorFactory factory) { GetServices().impostors = std::move(factory); }
const XVGImpostorFactory& GetXVGImpostorFactory() { return GetServices().impostors; }
void SetXVGEntityFactory(XVGEntityFactory factory) { GetServices().entities = std::move(factory); }
const XVGEntityFactory& GetXVGEntityFactory() {
    // Whenever no entity factory is set, including after it is reset to null, the standard tree
    // builder is returned.
    static const XVGEntityFactory standard = &BuildXVGEntityTree;
    return GetServices().entities ? GetServices().entities : standard;
}
void SetSwfPictureSource(ISwfPictureSource* converter) { GetServices().converter = converter; }
ISwfPictureSource* GetSwfPictureSource() { return GetServices().converter; }

}  // namespace talvo::render
