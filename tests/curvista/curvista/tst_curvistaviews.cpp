/*
 * Tests the point insert form, the 3-D polar surface, the function it plots and the wind speed
 * chooser. Before each test, init builds a polar file in a temporary folder holding one point of
 * sail 1 and opens it on the connection "views", with a table model filtered to that sail and the
 * form on top; cleanup takes them down in reverse. The form tests fill the spin boxes through
 * type, press its dialog buttons and read the stored rows back with points. The surface tests feed
 * Polar3DView and WindSelection an interpolator fitted by fill, or AwkwardInterpolator for bad
 * values.
 */
#include "curvistatest.h"
#include "modalscript.h"
#include "polar3dview.h"
#include "polareditview.h"
#include "polarinterpolator.h"
#include "polartablemodel.h"
#include "targetfunction.h"
#include "windselection.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <qwt3d_surfaceplot.h>

#include <limits>
#include <set>

namespace {

// Boat speeds below 0 under 90 degrees and no number above 5 kn, so that
// the surface must raise the one and replace the other.
class AwkwardInterpolator : public SimpleInterpolator
{
public:
    // Here x is the wind speed and y the angle: TargetFunction(120, 4) gives getValue(4, 120) = 3,
    // as surfaceNeverBelowZeroNorNaN checks.
    double getValue(double x, double y) const override
    {
        // NaN for every wind speed above 5 kn, so the surface must turn it into a number; below 90
        // degrees the -2 must be raised to 0.
        if (x > 5.0)
            return std::numeric_limits<double>::quiet_NaN();
        return y < 90.0 ? -2.0 : 3.0;
    }
};

// A polar up to the given wind speed, fitted.
void fill(PolarInterpolator &interpolator, double maxTws)
{
    PointMap points;
    // Wind speeds 4, 8, … up to maxTws, each with 11 angles from 30 to 180 in steps of 15; maxTws
    // 20 gives 5 × 11 = 55 points. At TWS 20 and TWA 90 the speed is 1 + 20 × 0.3 × 1.0 = 7 kn.
    for (double tws = 4; tws <= maxTws; tws += 4) {
        for (double twa = 30; twa <= 180; twa += 15)
            points.insert(tws, twa, 1.0 + tws * 0.3 * (0.6 + 0.4 * std::sin(twa * 3.14159265 / 180.0)));
    }
    // The points are set first and then fitted; the views read the fitted result.
    interpolator.setPoints(points);
    interpolator.interpolate();
}

} // namespace

// The insert form on a polar file of its own, the 3-D surface and the wind
// speed chooser.
class tst_CurvistaViews : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void insert_data();
    void insert();
    void discardEmptiesTheForm();
    void requiredFieldsAndTabOrder();
    void noSetNoSave();
    void surfaceSpan_data();
    void surfaceSpan();
    void surfaceNeverBelowZeroNorNaN();
    void plotLook();
    void drawsSomething();
    void windSelection();

private:
    // Sets all six spin boxes and the comment, in the form's row order, without pressing anything.
    void type(double tws, double twa, double speed, double heel, double reef, double flat, const QString &comment);
    QStringList points() const
    {
        // Every stored point of the file, in insert order, as
        // "sailId|tws|twa|boatspeed|heeling|reef|flat|note" with NULL for empty columns, so that
        // one comparison covers values, conversions and order.
        return rowsOf(m_path, "SELECT sailId, tws, twa, boatspeed, heeling, reef, flat, note FROM PolarData "
                              "ORDER BY polarId;");
    }
    QDoubleSpinBox *box(const char *name) const { return child<QDoubleSpinBox>(m_view.get(), name); }
    QString title() const { return child<QGroupBox>(m_view.get(), "groupBox")->title(); }
    // Clicks the form's own button, so the view's button handling runs just as for a user.
    void press(QDialogButtonBox::StandardButton which)
    {
        child<QDialogButtonBox>(m_view.get(), "buttonBox")->button(which)->click();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<PolarTableModel> m_model;
    std::unique_ptr<PolarEditView> m_view;
};

void tst_CurvistaViews::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath("views.pol");
    // The one point (sail 1, 6 kn, 45 deg) makes the form's next entry number 2 and is the pair
    // the "a pair the set has" row collides with.
    QVERIFY(makePolarFile(m_path, "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 6, 45, 5.1);"));
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "views");
    db.setDatabaseName(m_path);
    QVERIFY(db.open());
    m_model = std::make_unique<PolarTableModel>(nullptr, db);
    m_model->setTable("PolarData");
    // The model shows only sail 1, the set new points are saved to.
    m_model->setFilter("sailId=1");
    QVERIFY(m_model->select());
    m_view = std::make_unique<PolarEditView>(m_model.get());
}

void tst_CurvistaViews::cleanup()
{
    m_view.reset();
    m_model.reset();
    // The view and model go first so that nothing still uses the connection when it is closed and
    // removed; the folder, and with it the file, goes last.
    QSqlDatabase::database("views", false).close();
    QSqlDatabase::removeDatabase("views");
    m_dir.reset();
}

void tst_CurvistaViews::type(double tws, double twa, double speed, double heel, double reef, double flat,
                             const QString &comment)
{
    box("TWS_SpinBox")->setValue(tws);
    box("TWA_SpinBox")->setValue(twa);
    box("BS_SpinBox")->setValue(speed);
    box("Heel_SpinBox")->setValue(heel);
    box("Reef_SpinBox")->setValue(reef);
    box("Flat_SpinBox")->setValue(flat);
    child<QLineEdit>(m_view.get(), "commentEdit")->setText(comment);
}

void tst_CurvistaViews::insert_data()
{
    QTest::addColumn<double>("tws");
    QTest::addColumn<double>("twa");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("heel");
    QTest::addColumn<double>("reef");
    QTest::addColumn<double>("flat");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("stored"); // empty: nothing inserted, the form kept
    QTest::addColumn<QString>("refusal"); // the box's text, when there is one
    // Heel 0 and an empty comment are stored as NULL, and reef 20 % and flat 100 % as the
    // fractions 0.2 and 1.
    QTest::newRow("optional values at 0 are none")
        << 10.0 << 45.0 << 6.2 << 0.0 << 20.0 << 100.0 << QString() << "1|10|45|6.2|NULL|0.2|1|NULL" << QString();
    QTest::newRow("apostrophe") << 8.0 << 52.0 << 5.5 << 12.5 << 0.0 << 0.0 << "Bob's reach"
                                << "1|8|52|5.5|12.5|NULL|NULL|Bob's reach" << QString();
    // A boat speed of 0 is neither stored nor answered with a box: both expected columns are
    // empty.
    QTest::newRow("boat speed 0") << 8.0 << 52.0 << 0.0 << 0.0 << 0.0 << 0.0 << "x" << QString() << QString();
    // Same 6 kn and 45 deg as the point made in init, so the set refuses it with a box.
    QTest::newRow("a pair the set has")
        << 6.0 << 45.0 << 5.9 << 0.0 << 0.0 << 0.0 << "again" << QString()
        << "The point can not be inserted.\nThe set already has a point at 6.0 kn and 45.0 deg.";
}

// Save stores the point, optional values at 0 as none, and empties the form;
// a point that cannot be stored keeps the form, and a box says why.
void tst_CurvistaViews::insert()
{
    QFETCH(double, tws);
    QFETCH(double, twa);
    QFETCH(double, speed);
    QFETCH(double, heel);
    QFETCH(double, reef);
    QFETCH(double, flat);
    QFETCH(QString, comment);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    // The title counts the stored points plus one: 2 before any save, 3 after one.
    QCOMPARE(title(), QStringLiteral("Entry Nr. 2"));
    const QStringList before = points();
    type(tws, twa, speed, heel, reef, flat, comment);

    ModalScript script;
    // A box is expected only with a refusal; any other box would land in script.unexpected.
    if (!refusal.isEmpty())
        script.then(ModalScript::button(QMessageBox::Ok));
    press(QDialogButtonBox::Save);
    // All scripted answers were used, so the refusal box did show.
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.unexpected, QStringList());
    if (!stored.isEmpty()) {
        QCOMPARE(points(), before + QStringList {stored});
        QCOMPARE(title(), QStringLiteral("Entry Nr. 3"));
        QCOMPARE(box("TWS_SpinBox")->value(), 0.0);
        // At 0 the spin box shows only its suffix, no number.
        QCOMPARE(box("TWS_SpinBox")->text(), QStringLiteral(" kn"));
        QCOMPARE(child<QLineEdit>(m_view.get(), "commentEdit")->text(), QString());
        return;
    }
    // On a refusal, or a boat speed of 0, the table and the whole form stay as they were.
    QCOMPARE(points(), before);
    QCOMPARE(box("TWS_SpinBox")->value(), tws);
    QCOMPARE(box("BS_SpinBox")->value(), speed);
    QCOMPARE(child<QLineEdit>(m_view.get(), "commentEdit")->text(), comment);
    QCOMPARE(title(), QStringLiteral("Entry Nr. 2"));
    if (!refusal.isEmpty()) {
        QCOMPARE(script.boxes.size(), 1);
        QCOMPARE(script.boxes.first().title, QStringLiteral("Insert Polar Point"));
        QCOMPARE(script.boxes.first().text, refusal);
    }
}

void tst_CurvistaViews::discardEmptiesTheForm()
{
    // Discard works on an empty form as well and leaves it empty.
    press(QDialogButtonBox::Discard); // nothing typed
    QCOMPARE(box("TWA_SpinBox")->text(), QStringLiteral(" deg"));
    type(10, 45, 6, 5, 10, 10, "note");
    press(QDialogButtonBox::Discard);
    for (const char *name : {"TWS_SpinBox", "TWA_SpinBox", "BS_SpinBox", "Heel_SpinBox", "Reef_SpinBox", "Flat_SpinBox"})
        QCOMPARE(box(name)->value(), 0.0);
    QCOMPARE(box("Reef_SpinBox")->text(), QStringLiteral(" %"));
    QCOMPARE(child<QLineEdit>(m_view.get(), "commentEdit")->text(), QString());
    QCOMPARE(points().size(), 1);
}

// TWS, TWA and boat speed show red until they hold a value; the fields are
// the form's rows in their order, and Tab follows it.
void tst_CurvistaViews::requiredFieldsAndTabOrder()
{
    // The three required fields carry this style sheet until set; setting one clears only its own.
    const QString red = QStringLiteral("QDoubleSpinBox { color: red; }");
    for (const char *name : {"TWS_SpinBox", "TWA_SpinBox", "BS_SpinBox"})
        QCOMPARE(box(name)->styleSheet(), red);
    QCOMPARE(box("Heel_SpinBox")->styleSheet(), QString());
    box("TWA_SpinBox")->setValue(40);
    QCOMPARE(box("TWA_SpinBox")->styleSheet(), QString());
    QCOMPARE(box("TWS_SpinBox")->styleSheet(), red);

    // Per field: decimals, minimum, maximum, step and suffix, in the form's row order.
    const QList<std::tuple<const char *, int, double, double, double, QString>> rows {
        {"TWS_SpinBox", 1, 0, 99, 1, " kn"}, {"TWA_SpinBox", 1, 0, 180, 5, " deg"}, {"BS_SpinBox", 1, 0, 99, 1, " kn"},
        {"Heel_SpinBox", 1, 0, 90, 1, " deg"}, {"Reef_SpinBox", 0, 0, 100, 10, " %"},
        {"Flat_SpinBox", 0, 0, 100, 10, " %"},
    };
    for (const auto &row : rows) {
        QDoubleSpinBox *field = box(std::get<0>(row));
        QCOMPARE(field->decimals(), std::get<1>(row));
        QCOMPARE(field->minimum(), std::get<2>(row));
        QCOMPARE(field->maximum(), std::get<3>(row));
        QCOMPARE(field->singleStep(), std::get<4>(row));
        QCOMPARE(field->suffix(), std::get<5>(row));
    }
    QCOMPARE(child<QLineEdit>(m_view.get(), "commentEdit")->maxLength(), 200);

    QStringList order;
    const QStringList fields {"TWS_SpinBox", "TWA_SpinBox", "BS_SpinBox", "Heel_SpinBox",
                              "Reef_SpinBox", "Flat_SpinBox", "commentEdit"};
    QWidget *widget = box("TWS_SpinBox");
    // Walks the focus chain from TWS and collects each field's first visit; the 100-step cap ends
    // the loop when the chain never reaches them all.
    for (int i = 0; i < 100 && order.size() < fields.size(); ++i, widget = widget->nextInFocusChain()) {
        if (fields.contains(widget->objectName()) && !order.contains(widget->objectName()))
            order << widget->objectName();
    }
    QCOMPARE(order, fields);
}

// Without a set (id 0) a point would belong to no sail: Save is off.
void tst_CurvistaViews::noSetNoSave()
{
    auto *save = child<QDialogButtonBox>(m_view.get(), "buttonBox")->button(QDialogButtonBox::Save);
    QVERIFY(save->isEnabled());
    // Sail id 0 stands for no set, so Save is turned off.
    m_view->setSailId(0);
    QVERIFY(!save->isEnabled());
    type(10, 45, 6, 0, 0, 0, QString());
    ModalScript script;
    script.then(ModalScript::button(QMessageBox::Ok));
    // The slot is called directly because clicking a disabled button does nothing; the count
    // staying 1 and TWS still at 10 show that Save stored nothing and kept the form.
    m_view->clicked(save);
    QCOMPARE(points().size(), 1);
    QCOMPARE(box("TWS_SpinBox")->value(), 10.0);
    m_view->setSailId(2);
    QVERIFY(save->isEnabled());
}

void tst_CurvistaViews::surfaceSpan_data()
{
    QTest::addColumn<double>("maxTws"); // 0: no points
    QTest::addColumn<double>("top");
    // The top is 1.1 times the largest wind speed: 20 × 1.1 = 22.
    QTest::newRow("largest wind speed 20") << 20.0 << 22.0;
    QTest::newRow("no points") << 0.0 << 1.0;
}

// The surface spans TWA 25 to 180 and TWS 0 to the interpolator's largest
// wind speed (1 without points, never a span of 0).
void tst_CurvistaViews::surfaceSpan()
{
    QFETCH(double, maxTws);
    QFETCH(double, top);
    PolarInterpolator interpolator;
    // With maxTws 0 the interpolator keeps no points, so the top falls back to 1.
    if (maxTws > 0)
        fill(interpolator, maxTws);
    Polar3DView view(&interpolator);
    view.replot();
    // While hidden, replot only marks the surface as pending; it is built when the view is shown.
    QVERIFY(view.isPending()); // hidden: made when shown
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.isPending());
    const Qwt3D::ParallelEpiped hull = view.plot()->hull();
    QCOMPARE(hull.minVertex.x, 25.0);
    QCOMPARE(hull.maxVertex.x, 180.0);
    QCOMPARE(hull.minVertex.y, 0.0);
    // The function's value range is the same as the wind speed span, from 0 to the top.
    QCOMPARE(hull.maxVertex.y, top);
    QCOMPARE(view.function()->minV(), 0.0);
    QCOMPARE(view.function()->maxV(), top);
    QVERIFY(hull.minVertex.z >= 0.0);
    if (maxTws > 0) {
        QVERIFY(hull.maxVertex.z > 1.0);
        // The surface follows the interpolator after each replot.
        fill(interpolator, 8.0);
        view.replot();
        QCOMPARE(view.plot()->hull().maxVertex.y, 8.0 * 1.1);
    } else {
        QCOMPARE(hull.maxVertex.z, 0.0);
    }
}

void tst_CurvistaViews::surfaceNeverBelowZeroNorNaN()
{
    AwkwardInterpolator interpolator;
    PointMap points;
    // One point at 10 kn and 90 deg is enough to give the view a span.
    points.insert(10, 90, 5);
    interpolator.setPoints(points);
    Polar3DView view(&interpolator);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const Qwt3D::ParallelEpiped hull = view.plot()->hull();
    // NaN is drawn as 0 and -2 is raised to 0, so the surface lies between 0 and the one real
    // value, 3.
    QCOMPARE(hull.minVertex.z, 0.0);
    QCOMPARE(hull.maxVertex.z, 3.0);
    TargetFunction function(&interpolator);
    // Wind speed 8 is above 5 kn, where the interpolator has no number, so the function returns 0;
    // without an interpolator it returns 0 as well.
    QCOMPARE(function(120.0, 8.0), 0.0); // no number
    QCOMPARE(function(120.0, 4.0), 3.0); // x is the angle, y the wind speed
    QCOMPARE(TargetFunction(nullptr)(45.0, 10.0), 0.0);
}

void tst_CurvistaViews::plotLook()
{
    PolarInterpolator interpolator;
    Polar3DView view(&interpolator);
    Qwt3D::SurfacePlot *plot = view.plot();
    // Rotation, scale, zoom, mesh width, box axes, label font and Z ticks are checked as
    // constructed, without showing the view.
    QCOMPARE(plot->xRotation(), 30.0);
    QCOMPARE(plot->yRotation(), 0.0);
    QCOMPARE(plot->zRotation(), 35.0);
    QCOMPARE(plot->xScale(), 1.0);
    QCOMPARE(plot->yScale(), 3.0);
    QCOMPARE(plot->zScale(), 5.0);
    QCOMPARE(plot->zoom(), 0.75);
    QCOMPARE(plot->meshLineWidth(), 1.0);
    QCOMPARE(plot->coordinates()->style(), Qwt3D::BOX);
    QCOMPARE(plot->coordinates()->axes[Qwt3D::X1].labelFont().family(), QStringLiteral("Mono"));
    QCOMPARE(plot->coordinates()->axes[Qwt3D::X1].labelFont().bold(), true);
    QCOMPARE(plot->coordinates()->axes[Qwt3D::Z1].majors(), 5);
    QCOMPARE(plot->coordinates()->axes[Qwt3D::Z1].minors(), 4);
}

// On screen the surface and its box are drawn: the picture is not one colour.
void tst_CurvistaViews::drawsSomething()
{
    PolarInterpolator interpolator;
    fill(interpolator, 20.0);
    Polar3DView view(&interpolator);
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.replot();
    // The frame is grabbed after an explicit replot on the exposed window, so it holds a drawn
    // surface.
    const QImage image = view.plot()->grabFrameBuffer();
    QVERIFY(!image.isNull());
    std::set<QRgb> colours;
    // Every fourth pixel in both directions is enough to tell the surface from an empty picture.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    }
    // More than 10 distinct colours; the failure message prints how many there were.
    QVERIFY2(colours.size() > 10, qPrintable(QString::number(colours.size())));
}

void tst_CurvistaViews::windSelection()
{
    PolarInterpolator interpolator;
    WindSelection selection(&interpolator);
    auto *spinBox = selection.findChild<QDoubleSpinBox *>();
    QVERIFY(spinBox);
    // With no points both the range and the chosen speed are 1.
    QCOMPARE(selection.tws(), 1.0); // no points: the range is 1 to 1
    QCOMPARE(spinBox->minimum(), 1.0);
    QCOMPARE(spinBox->suffix(), QStringLiteral(" kn"));

    fill(interpolator, 20.0);
    selection.replot();
    QCOMPARE(spinBox->minimum(), 1.0);
    // After replot the maximum is again 1.1 times the largest wind speed, 22 for a fill up to 20.
    QCOMPARE(spinBox->maximum(), 22.0);
    QSignalSpy changes(&selection, &WindSelection::changeTWS);
    selection.setTWS(12.5);
    QCOMPARE(selection.tws(), 12.5);
    // setTWS emits changeTWS once, carrying the new speed of 12.5.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().first().toDouble(), 12.5);
}

QTEST_MAIN(tst_CurvistaViews)
#include "tst_curvistaviews.moc"
