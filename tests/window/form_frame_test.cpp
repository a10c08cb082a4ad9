// Form1's frame under a real window manager (openbox, which draws frames and title bars) in an
// Xvfb server of the size GRATINGS_TEST_SCREEN names, at the scale factor QT_SCALE_FACTOR
// gives (one CTest test per screen size and scale factor): the whole window, frame and title
// bar included, starts within the screen's work area, as large as the page or the work area
// allows, and the page inside scrolls when it does not fit.
//
// The geometry is read from the X server itself, in device pixels: the client window's place
// and size, and the frame's edges as the window manager states them (_NET_FRAME_EXTENTS).
#include <QApplication>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/form_probe.h"
#include "support/x_server.h"

namespace gratings {

namespace {

// A connection of the test's own to the X server, apart from Qt's.
class XConnection {
 public:
  XConnection() : connection_(xcb_connect(nullptr, nullptr)) {}
  ~XConnection() { xcb_disconnect(connection_); }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool Ok() const { return xcb_connection_has_error(connection_) == 0; }

  // A CARDINAL property's values, empty when the window has none.
  std::vector<std::uint32_t> Cardinals(xcb_window_t window, const char* name) {
    std::vector<std::uint32_t> values;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 1, std::strlen(name), name), nullptr);
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
      xcb_get_property_reply_t* property = xcb_get_property_reply(
          connection_,
          xcb_get_property(connection_, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 64), nullptr);
      if (property != nullptr && property->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
        values.assign(data, data + xcb_get_property_value_length(property) / 4);
      }
      std::free(property);
    }
    std::free(atom);
    return values;
  }

  xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }

  // The room the window manager leaves for windows (the first desktop's work area).
  std::optional<QRect> WorkArea() {
    const std::vector<std::uint32_t> area = Cardinals(Root(), "_NET_WORKAREA");
    if (area.size() < 4) return std::nullopt;
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
  }

  // The client window's place on the screen and size.
  std::optional<QRect> Client(xcb_window_t window) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, Root(), 0, 0), nullptr);
    std::optional<QRect> client;
    if (geometry != nullptr && place != nullptr) {
      client = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
    }
    std::free(geometry);
    std::free(place);
    return client;
  }

  // The frame's edges (left, right, top, bottom), once the window manager has framed it.
  std::vector<std::uint32_t> FrameExtents(xcb_window_t window) {
    return Cardinals(window, "_NET_FRAME_EXTENTS");
  }

 private:
  xcb_connection_t* connection_;
};

QString Describe(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class FormFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void TheWholeWindowStartsWithinTheWorkArea() {
    bool given = false;
    const double ratio = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
    QVERIFY2(given, "run with QT_SCALE_FACTOR set");
    XConnection x;
    QVERIFY(x.Ok());
    // The window manager states its work area soon after it has started.
    std::optional<QRect> room;
    QTRY_VERIFY_WITH_TIMEOUT((room = x.WorkArea()).has_value(), 30000);

    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    const auto window = static_cast<xcb_window_t>(form.winId());

    // Framed, and the X server has the size the window last asked for (the window may still
    // be fitting itself when it is first framed).
    std::vector<std::uint32_t> edges;
    std::optional<QRect> client;
    const auto settled = [&] {
      edges = x.FrameExtents(window);
      client = x.Client(window);
      if (edges.size() != 4 || !client) return false;
      const QSize asked(qRound(form.width() * ratio), qRound(form.height() * ratio));
      return std::abs(client->width() - asked.width()) <= 1 &&
             std::abs(client->height() - asked.height()) <= 1 &&
             room->contains(client->adjusted(-int(edges[0]), -int(edges[2]), int(edges[1]),
                                             int(edges[3])));
    };
    const bool within = QTest::qWaitFor(settled, 30000);
    QVERIFY2(edges.size() == 4 && client.has_value(), "the window was not framed");
    const QRect frame =
        client->adjusted(-int(edges[0]), -int(edges[2]), int(edges[1]), int(edges[3]));
    QVERIFY2(within, qPrintable("frame " + Describe(frame) + ", client " + Describe(*client) +
                                ", work area " + Describe(*room)));

    // As large as the page, or as the work area allows, give or take the few pixels kept free
    // for rounding: the window is not made smaller than it needs to be.
    const QSize page(qRound(TForm1::kClientWidth * ratio),
                     qRound((TForm1::kMenuBarHeight + TForm1::kClientHeight) * ratio));
    const int width_room = room->width() - int(edges[0] + edges[1]);
    const int height_room = room->height() - int(edges[2] + edges[3]);
    const int slack = ratio == 1.0 ? 0 : 12;
    QVERIFY2(client->width() >= std::min(page.width(), width_room) - slack &&
                 client->height() >= std::min(page.height(), height_room) - slack,
             qPrintable(Describe(*client) + " in " + Describe(*room)));
    const bool page_fits = page.width() <= client->width() + 1 && page.height() <= client->height() + 1;
    // The scroll bars follow the window's size once its layout has run.
    const auto scrolls = [&] {
      return form.ScrollArea()->horizontalScrollBar()->isVisible() ||
             form.ScrollArea()->verticalScrollBar()->isVisible();
    };
    QTRY_COMPARE(scrolls(), !page_fits);
  }
};

}  // namespace gratings

int main(int argc, char* argv[]) {
  const QByteArray screen = qgetenv("GRATINGS_TEST_SCREEN");
  if (screen.isEmpty()) {
    std::fprintf(stderr, "run with GRATINGS_TEST_SCREEN set, e.g. 1280x1024\n");
    return 1;
  }
  gratings::XServer server(screen.toStdString() + "x24");
  if (server.Display().empty()) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  gratings::WindowManager manager(server.Display());
  if (!manager.Ready()) {
    std::fprintf(stderr, "could not start the window manager (openbox)\n");
    return 1;
  }
  setenv("DISPLAY", server.Display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  gratings::FormFrameTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "form_frame_test.moc"
