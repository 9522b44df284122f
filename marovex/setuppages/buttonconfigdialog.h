#pragma once

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>

namespace Ui {
class ButtonConfigDialog;
}

// What each hardware button of the boat system does. The server keeps one
// record per button; every edit is written at once as one key of it.
class ButtonConfigDialog : public QWidget
{
    Q_OBJECT
public:
    explicit ButtonConfigDialog(QWidget *parent = nullptr);
    ~ButtonConfigDialog() override;

public slots:
    void doButtonChanged();
    void doPositionChanged();
    void doActionChanged();
    void doContextChanged(int state);
    void loadButtons();
    void openValueSelection();
    void selectValue(int valueid);
    void resetAlarms();
    void resetModes();

private:
    void showButton();
    QString currentId() const;

    std::unique_ptr<Ui::ButtonConfigDialog> ui;
    QStringList m_ids;
    int m_index = 0;
    QVariantMap m_record;
};
