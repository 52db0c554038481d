/*
 * Checks LiesInsideFolder against a real folder tree with symbolic links. A path counts as inside
 * only when, after its links and .. parts are followed, it falls under the followed folder. Two
 * temporary folders serve as inside and outside, and links lead from the bundle into both. Paths
 * not yet created are still judged by where their existing folders lead.
 */
#include "foundation/fs/Confinement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/testing/TempFolder.h"

namespace talvo {
namespace {

TEST(ConfinementTest, LinksAreFollowedBeforeThePathIsJudged) {
    test::TempFolder root;
    test::TempFolder outside;
    const std::string bundle = root.File("bundle");
    root.WriteFile("bundle/images/a.png", "a");
    outside.WriteFile("b.png", "b");
    namespace fs = std::filesystem;
    // out.png leaves the bundle, in.png stays inside, fonts leads to the outside folder,
    // dangling.png names a missing file outside, and alias is a link to the bundle itself.
    fs::create_symlink(outside.File("b.png"), bundle + "/images/out.png");
    fs::create_symlink(bundle + "/images/a.png", bundle + "/images/in.png");
    fs::create_symlink(outside.Path(), bundle + "/fonts");
    fs::create_symlink(outside.File("gone"), bundle + "/images/dangling.png");
    fs::create_symlink(bundle, root.File("alias"));
    // bundle-other starts with the bundle's name, so a plain string prefix would wrongly accept
    // it.
    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {bundle + "/images/a.png", true},
        {bundle + "/images/in.png", true},
        {bundle + "/images/new/deeper.png", true},  // not there yet
        {bundle, true},
        {bundle + "/images/out.png", false},
        {bundle + "/fonts/b.png", false},
        {bundle + "/fonts/new.ttf", false},
        {bundle + "/images/dangling.png", false},
        {bundle + "/images/new/../../../x", false},
        {bundle + "/../bundle-other/x", false},
        {root.File("alias") + "/images/a.png", true},  // the folder's own link is followed too
        {outside.File("b.png"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(LiesInsideFolder(c.path, bundle), c.inside) << c.path;
    // The folder argument is followed too, so the alias serves as the folder.
    EXPECT_TRUE(LiesInsideFolder(bundle + "/images/a.png", root.File("alias")));
}

}  // namespace
}  // namespace talvo
