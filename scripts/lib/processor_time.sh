# shellcheck shell=bash
# children_processor_time: the processor seconds, user and system, that every
# process this shell has waited for took, their own children's included. A
# phase's share is the difference before and after it: what a machine with
# fewer processors would have to fit in.
children_processor_time() {
  local stat fields
  read -r stat </proc/$$/stat
  # After the command's name in parentheses: the state, then from the 14th
  # field on the children's user and system time in clock ticks.
  read -ra fields <<<"${stat##*) }"
  echo $(((fields[13] + fields[14]) / $(getconf CLK_TCK)))
}
