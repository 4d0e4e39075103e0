#pragma once
// Adding or changing a push channel: its kind, its name, the kind's fields (secret ones masked) and its two
// switches. The address fields start with the service's own address, shown and editable.

#include <QDialog>
#include <map>
#include <string>

#include "push/push_channel.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;

namespace qw::ui {

class PushChannelDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit PushChannelDialog(const PushChannel& channel, QWidget* parent = nullptr);

  // The channel as the fields now say.
  PushChannel Channel() const;

  QComboBox& Kind() const { return *kind_; }
  QLineEdit& Name() const { return *name_; }
  // The field of the current kind under the config key; nullptr for none.
  QLineEdit* Field(const std::string& key) const;
  QCheckBox& Enabled() const { return *enabled_; }
  QCheckBox& WatchedOnly() const { return *watchedOnly_; }

 private:
  void ShowFields(const std::string& config);

  PushChannel channel_;
  QComboBox* kind_;
  QLineEdit* name_;
  QFormLayout* fieldsLayout_;
  std::map<std::string, QLineEdit*> fields_;
  QCheckBox* enabled_;
  QCheckBox* watchedOnly_;
};

}  // namespace qw::ui
