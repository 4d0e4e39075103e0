#pragma once
// Adding or changing a push channel: its kind, its name, the kind's fields (secret ones masked, those that
// take one of a few words offered in a list) and its two switches. The address fields start with the
// service's own address, shown and editable, and the host that a push will contact is named under them.

#include <QDialog>
#include <map>
#include <string>

#include "push/push_channel.h"
#include "push/push_kinds.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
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
  // The list of a field that takes one of a few words; nullptr for none.
  QComboBox* Choice(const std::string& key) const;
  QCheckBox& Enabled() const { return *enabled_; }
  QCheckBox& WatchedOnly() const { return *watchedOnly_; }
  // Names the host the channel's address field points to.
  QLabel& Host() const { return *host_; }

 private:
  void ShowFields(const std::string& config);
  void ShowHost();

  PushChannel channel_;
  QComboBox* kind_;
  QLineEdit* name_;
  QFormLayout* fieldsLayout_;
  QLabel* host_;
  std::map<std::string, QLineEdit*> fields_;
  std::map<std::string, QComboBox*> choices_;
  QCheckBox* enabled_;
  QCheckBox* watchedOnly_;
};

}  // namespace qw::ui
