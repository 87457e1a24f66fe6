// Singly linked lists of host records (hook records, event subscriptions) that callbacks may
// change while the list is being walked. A walk skips records marked dead; a removal made
// while any walk is under way only marks the record, and the records are unlinked and freed
// once no walk is left, so a walk never follows a freed record. Nodes are calloc'd and have
// `bool dead` and `Node* next`.
#pragma once
#include <cstdlib>

// Removes the live records that `match` accepts (only the first when `first_only`): unlinks
// and frees them, or, while `walking`, marks them dead and sets *marked. Returns how many.
template <typename Node, typename Match>
int record_list_remove(Node** head, Match match, bool first_only, bool walking, bool* marked) {
  int removed = 0;
  for (Node** link = head; *link;) {
    Node* n = *link;
    if (n->dead || !match(n)) {
      link = &n->next;
      continue;
    }
    ++removed;
    if (walking) {
      n->dead = true;
      *marked = true;
      link = &n->next;
    } else {
      *link = n->next;
      std::free(n);
    }
    if (first_only) break;
  }
  return removed;
}

// Unlinks and frees the records marked dead.
template <typename Node>
void record_list_sweep(Node** head) {
  for (Node** link = head; *link;) {
    Node* n = *link;
    if (n->dead) {
      *link = n->next;
      std::free(n);
    } else {
      link = &n->next;
    }
  }
}

// Frees the whole list.
template <typename Node>
void record_list_free(Node** head) {
  while (Node* n = *head) {
    *head = n->next;
    std::free(n);
  }
}

// Appends a record at the end.
template <typename Node>
void record_list_append(Node** head, Node* n) {
  while (*head) head = &(*head)->next;
  *head = n;
}
