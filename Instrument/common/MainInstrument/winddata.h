#pragma once

#include <QObject>
#include <QString>

// The wind values the wind instrument's face binds to. The element stores a
// whole reply's values without per-value signals and then emits windChanged
// and textChanged once.
class WindData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double twa READ twa WRITE setTwa NOTIFY windChanged)
    Q_PROPERTY(double awa READ awa WRITE setAwa NOTIFY windChanged)
    Q_PROPERTY(double awa_raw READ awaRaw WRITE setAwaRaw NOTIFY windChanged)
    Q_PROPERTY(double opt_awa READ optAwa WRITE setOptAwa NOTIFY windChanged)
    Q_PROPERTY(double opt_twa READ optTwa WRITE setOptTwa NOTIFY windChanged)
    Q_PROPERTY(QString tws READ twsText NOTIFY textChanged)
    Q_PROPERTY(QString aws READ awsText NOTIFY textChanged)
    Q_PROPERTY(QString awa_2d READ awaText NOTIFY textChanged)
    Q_PROPERTY(QString twa_2d READ twaText NOTIFY textChanged)
    Q_PROPERTY(QString opt_2d READ optText NOTIFY textChanged)

public:
    // The stored values, in this order.
    enum Field { Twa, Awa, Tws, Aws, OptAwa, OptTwa, AwaRaw, FieldCount };

    explicit WindData(QObject *parent = nullptr);

    double twa() const { return m_values[Twa]; }
    double awa() const { return m_values[Awa]; }
    double awaRaw() const { return m_values[AwaRaw]; }
    double optAwa() const { return m_values[OptAwa]; }
    double optTwa() const { return m_values[OptTwa]; }

    // Each setter emits windChanged only when the value changes (a NaN
    // always counts as a change).
    void setTwa(double value) { write(Twa, value); }
    void setAwa(double value) { write(Awa, value); }
    void setAwaRaw(double value) { write(AwaRaw, value); }
    void setOptAwa(double value) { write(OptAwa, value); }
    void setOptTwa(double value) { write(OptTwa, value); }

    // Formatted anew on every read: speeds with one decimal, angles without.
    QString twsText() const;
    QString awsText() const;
    QString awaText() const;
    QString twaText() const;
    QString optText() const;

    // Stores a value without any signal.
    void store(Field field, double value) { m_values[field] = value; }
    double value(Field field) const { return m_values[field]; }

signals:
    void windChanged();
    void textChanged();

private:
    void write(Field field, double value);

    double m_values[FieldCount] = {};
};

Q_DECLARE_METATYPE(WindData *)
