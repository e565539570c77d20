"""View menu: each draw mode and quality changes the picture as it should, and the two radio
groups (draw modes, qualities) each keep exactly one item on without touching the other."""

from e2e_harness import MENUS, expect, run_scenario

def is_lit(r, g, b):
    return max(r, g, b) > 40


def shading_levels(picture):
    """Distinct colours across the torso: many under smooth shading, one a facet when flat."""
    torso = picture.crop((370, 230, 60, 40))
    return len({torso.pixel(x, y) for x in range(torso.width) for y in range(torso.height)})


def lit_figure(picture):
    """Lit pixels around the figure, which in wireframe grow with the tessellation."""
    return picture.crop((300, 130, 200, 340)).count(is_lit)


class ViewMenu:
    def __init__(self, session):
        self.session = session
        self.picture = session.wait_steady(session.model)

    def pick(self, item, changes=True):
        self.session.pick("View", item)
        if changes:
            self.picture = self.session.wait_steady(self.session.model,
                                                    differs_from=self.picture,
                                                    what=f"the view to change for {item}")
        return self.picture

    def expect_on(self, mode, quality):
        states = self.session.menu_states("View")
        want = {item: item in (mode, quality) for item in MENUS["View"]}
        expect(states == want, f"View menu shows {states}, expected {mode} and {quality} on")


def body(session):
    menu = ViewMenu(session)
    menu.expect_on("Normal", "Medium Quality")
    normal = menu.picture
    lit_normal = normal.count(is_lit, step=2)

    # Flat shading: the same shapes, but each facet in one colour.
    flat = menu.pick("Flat Shaded")
    menu.expect_on("Flat Shaded", "Medium Quality")
    expect(abs(flat.count(is_lit, step=2) - lit_normal) < 0.02 * lit_normal,
           "flat shading changed the shapes drawn")
    expect(shading_levels(flat) * 4 < shading_levels(normal),
           f"the torso shows {shading_levels(flat)} colours flat and "
           f"{shading_levels(normal)} smooth")

    # Wireframe: only the edges are drawn, so most of the slab and body turn black.
    wire = menu.pick("Wireframe")
    menu.expect_on("Wireframe", "Medium Quality")
    expect(wire.count(is_lit, step=2) < 0.3 * lit_normal,
           f"wireframe lights {wire.count(is_lit, step=2)} of {lit_normal} pixels")
    expect(wire.pixel(400, 560) == (0, 0, 0), "the slab is still filled in wireframe")

    # Qualities, seen in wireframe where every extra division adds lines; the draw mode
    # stays as it is.
    lit = {"Medium Quality": lit_figure(wire)}
    for quality in ("High Quality", "Low Quality", "Poor Quality"):
        lit[quality] = lit_figure(menu.pick(quality))
        menu.expect_on("Wireframe", quality)
    expect(lit["High Quality"] > lit["Medium Quality"] > lit["Low Quality"] >
           lit["Poor Quality"], f"lines drawn by quality: {lit}")

    # Back to smooth shading: the coarse tessellation shows in the outline, and the
    # starting choice gives back the starting picture exactly.
    poor = menu.pick("Normal")
    menu.expect_on("Normal", "Poor Quality")
    expect(poor != normal, "Poor Quality looks like Medium Quality when shaded")
    menu.pick("Medium Quality")
    menu.expect_on("Normal", "Medium Quality")
    expect(menu.picture == normal, "Normal at Medium Quality does not give the first picture")

    # Picking the item that is already on keeps it on and changes nothing.
    menu.pick("Normal", changes=False)
    menu.expect_on("Normal", "Medium Quality")
    expect(session.wait_steady(session.model) == normal, "picking Normal again changed the view")

    expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")


run_scenario("view_menu", body)
